#pragma once
#include <limits>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Math.h"

namespace content {

// An inclusive range a number must lie in; the default accepts every finite number.
struct Range {
    double min = -std::numeric_limits<double>::max();
    double max = std::numeric_limits<double>::max();
};

class DataFile;

// One value inside a data file, with its path from the root ("roads[3].name") for messages.
//
// Reads never throw. A value of the wrong type, a required value that is missing or a number
// out of range records an error that names the file, the path and what was expected, and the
// read gives the fallback, so a scene builder reads on and keeps what it can. Each error is
// logged and reported to the running engine as a load error (headless runs then end with a
// non-zero status; window runs show it on screen).
//
//     DataFile file = DataFile::Load("world.json");
//     DataValue root = file.Root();
//     float size = root["size"].AsFloat(1400.0f, {1000, 4000});       // required
//     float top = root.Optional("roadTop").AsFloat(0.04f, {0, 0.5});  // may be absent
//     for (const DataValue& road : root["roads"].AsList())
//         std::string name = road["name"].AsText();
class DataValue {
  public:
    DataValue() = default;

    // A member of an object that must be there. On a value that is not an object, or whose own
    // read already failed, it reads as missing without adding a second error.
    DataValue operator[](const std::string& key) const;
    // A member that may be left out: when absent its reads give the fallback silently.
    DataValue Optional(const std::string& key) const;
    // Whether the value is in the file (false for an absent optional or required member).
    bool present() const;
    bool IsObject() const;
    bool IsList() const;
    bool IsText() const;
    bool IsNumber() const;
    const std::string& path() const { return path_; }

    double AsDouble(double fallback, Range range = {}) const;
    float AsFloat(float fallback, Range range = {}) const;
    // A whole number; 12.0 counts, 12.5 does not.
    int AsInt(int fallback, Range range = {}) const;
    bool AsBool(bool fallback) const;
    // nonEmpty: "" is refused too.
    std::string AsText(const std::string& fallback = "", bool nonEmpty = false) const;
    // The elements of a list; an error (and no elements) for anything else. minSize / maxSize
    // bound the count.
    std::vector<DataValue> AsList(size_t minSize = 0,
                                  size_t maxSize = std::numeric_limits<size_t>::max()) const;
    // The members of an object in file order; an error (and none) for anything else.
    std::vector<std::pair<std::string, DataValue>> AsMembers() const;
    // Lists of exactly N numbers: positions and sizes ([x, z], [x, y, z]).
    eng::Vec2 AsVec2(eng::Vec2 fallback, Range range = {}) const;
    eng::Vec3 AsVec3(eng::Vec3 fallback, Range range = {}) const;
    std::vector<std::string> AsTextList(size_t minSize = 0) const;
    std::vector<float> AsFloatList(Range range = {}, size_t minSize = 0) const;
    // Checks the value is an object without reading members (so an empty one passes).
    bool ExpectObject() const;

    // The value itself, for a reader that checks a whole record on its own (the car catalogue)
    // and reports through Fail; nullptr when absent.
    const nlohmann::json* raw() const { return present() ? json_ : nullptr; }

    struct State;  // the file's document and errors, shared by its values

    // Records an error at this value for a rule the types cannot express ("must list as many
    // texts as labels"). Always returns false.
    bool Fail(const std::string& expectation) const;

  private:
    friend class DataFile;
    enum class Presence { Here, Missing, Absent, Silent };
    DataValue(std::shared_ptr<State> state, const nlohmann::json* json, std::string path, Presence presence);
    // The json when it has the expected type; otherwise records the error and returns null.
    const nlohmann::json* Expect(bool (*is)(const nlohmann::json&), const char* expectation) const;
    DataValue Member(const std::string& key, bool required) const;

    std::shared_ptr<State> state_;
    const nlohmann::json* json_ = nullptr;
    std::string path_;
    Presence presence_ = Presence::Silent;
};

// A data file of assets/ being read. A missing, empty, truncated or malformed file is one error
// and an empty root; every later read of it gives its fallback.
class DataFile {
  public:
    // Reads AssetPath(relative).
    static DataFile Load(const std::string& relative);
    // The same from text, under a name for the messages (tests, files not under assets/).
    static DataFile FromText(const std::string& name, const std::string& text);
    static DataFile FromJson(const std::string& name, nlohmann::json document);

    // The root, which must be an object.
    DataValue Root() const;
    bool ok() const;
    const std::string& name() const;
    // Every error so far, each "FILE: PATH: what was expected, what was found".
    std::vector<std::string> errors() const;

  private:
    DataFile() = default;
    std::shared_ptr<DataValue::State> state_;
};

}  // namespace content
