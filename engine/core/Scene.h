#pragma once
#include <memory>
#include <string>
#include <vector>

namespace eng {

class SceneObject;

// Owns its objects, flat and in creation order; the hierarchy is kept by the transforms.
class Scene {
  public:
    explicit Scene(std::string name) : name_(std::move(name)) {}
    const std::string& name() const { return name_; }
    const std::vector<std::unique_ptr<SceneObject>>& objects() const { return objects_; }
    std::vector<SceneObject*> RootObjects() const;

  private:
    friend class Engine;
    std::string name_;
    std::vector<std::unique_ptr<SceneObject>> objects_;
};

}  // namespace eng
