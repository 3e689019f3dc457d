#pragma once
#include "engine/core/Component.h"

namespace eng {

// A public setting of a widget that its rectangle or its hit test depends on. It reads as the
// value it holds; a write that changes the value tells the owner's object, so pointers held
// still over the widget tree find what now lies under them (SceneObject::WatchLayout). A
// field that can make a widget hittable sets makesTargets. Write single components with Set:
// a reference into the value would let writes pass unseen.
template <class T, bool makesTargets = false>
class LayoutField {
  public:
    LayoutField(const Component* owner, const T& value) : owner_(owner), value_(value) {}
    LayoutField(const LayoutField&) = delete;
    // Copies the value only: the field stays with its own owner.
    LayoutField& operator=(const LayoutField& other) { return *this = other.value_; }
    LayoutField& operator=(const T& value) {
        if (!(value_ == value)) {
            value_ = value;
            if constexpr (makesTargets) {
                owner_->TargetsMayChange();
            } else {
                owner_->LayoutChanged();
            }
        }
        return *this;
    }

    operator const T&() const { return value_; }
    const T& value() const { return value_; }
    auto operator[](int i) const { return value_[i]; }
    // One component of a vector value.
    template <class V>
    void Set(int i, const V& component) {
        T v = value_;
        v[i] = component;
        *this = v;
    }

    friend bool operator==(const LayoutField& a, const T& b) { return a.value_ == b; }
    friend bool operator!=(const LayoutField& a, const T& b) { return !(a.value_ == b); }

  private:
    const Component* owner_;
    T value_;
};

}  // namespace eng
