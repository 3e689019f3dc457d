/*
 * Turns the car entries of a JSON document into CarSpec values and checks them. An entry first
 * goes through ParseCarSpec, which keeps defaults for absent fields and refuses wrong types, and
 * then through ValidateCarSpec, which checks ranges. Both stop at the first problem and describe
 * it in one message that names the car and the field. Tables tie JSON keys to struct members, so
 * another plain number needs only a row there. The two loaders differ only in where the document
 * comes from.
 */
#include "content/cars/CarCatalogue.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "content/DataFile.h"
#include "content/cars/TrailerTemplate.h"
#include "engine/core/Log.h"

namespace content {

namespace {

// The position of a name is the number stored in the spec, so RearWheelDrive becomes 1. Reordering
// changes the meaning of stored values, and adding a drive or controller type also means raising
// its limit in ValidateCarSpec.
constexpr const char* DRIVE_TYPE_NAMES[] = {"FrontWheelDrive", "RearWheelDrive", "FourWheelDrive"};
constexpr const char* CONTROLLER_TYPE_NAMES[] = {"Simulator", "Drift",  "DriftVaro", "Arcade",
                                                 "Fun",       "Driver", "Classic",   "Default"};
constexpr const char* RIM_NAMES[] = {"Spokes", "Mesh", "Dish", "Turbine", "Star", "Split"};

struct FloatField {
    const char* group;  // nested object, or nullptr for a top-level field
    const char* key;
    // A pointer to member lets one loop fill different fields of whichever spec it is given.
    float CarSpec::*member;
};

// Keys need to be unique only within their group: height occurs under both dimensions and tuning
// and goes to different members.
constexpr FloatField FLOAT_FIELDS[] = {
    {nullptr, "maxSpeed", &CarSpec::maxSpeed},
    {nullptr, "maxReverseSpeed", &CarSpec::maxReverseSpeed},
    {nullptr, "engineTorque", &CarSpec::engineTorque},
    {nullptr, "brakeTorque", &CarSpec::brakeTorque},
    {nullptr, "steeringSensitivity", &CarSpec::steeringSensitivity},
    {nullptr, "mass", &CarSpec::mass},
    {nullptr, "grip", &CarSpec::grip},
    {nullptr, "speedDrag", &CarSpec::speedDrag},
    {"dimensions", "length", &CarSpec::length},
    {"dimensions", "width", &CarSpec::width},
    {"dimensions", "height", &CarSpec::height},
    {"dimensions", "wheelbase", &CarSpec::wheelbase},
    {"dimensions", "track", &CarSpec::track},
    {"dimensions", "groundClearance", &CarSpec::groundClearance},
    {"dimensions", "wheelRadius", &CarSpec::wheelRadius},
    {"dimensions", "wheelWidth", &CarSpec::wheelWidth},
    {"dimensions", "suspensionTravel", &CarSpec::suspensionTravel},
    {"dimensions", "centerOfMassHeight", &CarSpec::centerOfMassHeight},
    {"proportions", "cabinStart", &CarSpec::cabinStart},
    {"proportions", "cabinLength", &CarSpec::cabinLength},
    {"proportions", "cabinHeight", &CarSpec::cabinHeight},
    {"proportions", "noseHeight", &CarSpec::noseHeight},
    {"proportions", "tailHeight", &CarSpec::tailHeight},
    {"garage", "topSpeed", &CarSpec::garageTopSpeed},
    {"garage", "torque", &CarSpec::garageTorque},
    {"tuning", "height", &CarSpec::tuningHeight},
    {"tuning", "angle", &CarSpec::tuningAngle},
    {"tuning", "damper", &CarSpec::tuningDamper},
    {"tuning", "offset", &CarSpec::tuningOffset},
    {"tuning", "size", &CarSpec::tuningSize},
    {"tuning", "camber", &CarSpec::tuningCamber},
};

// The same scheme as FloatField, for keys that all sit in the colors object.
struct ColorField {
    const char* key;
    eng::Color CarSpec::*member;
};
constexpr ColorField COLOR_FIELDS[] = {
    {"body", &CarSpec::bodyColor},
    {"trim", &CarSpec::trimColor},
    {"rim", &CarSpec::rimColor},
    {"glass", &CarSpec::glassColor},
};

// Shows a question mark while no name is known, as when the entry is not an object at all.
std::string Label(const CarSpec& spec) {
    return "car '" + (spec.name.empty() ? "?" : spec.name) + "'";
}

// The result is always false, so a check can set the message and leave its function in one return
// statement. Earlier text in error is replaced.
bool Fail(std::string& error, const CarSpec& spec, const std::string& field, const std::string& why) {
    error = "Car template refused: " + Label(spec) + ", field '" + field + "' " + why;
    return false;
}

// "#RRGGBB" into a colour; false for anything else.
bool ParseHexColor(const std::string& text, eng::Color& out) {
    // Exactly seven characters are required, so short forms such as #FFF and forms with an alpha
    // pair are refused.
    if (text.size() != 7 || text[0] != '#') return false;
    std::uint32_t v = 0;
    for (size_t i = 1; i < 7; ++i) {
        char c = text[i];
        // Upper and lower case digits are both accepted; -1 marks any other character.
        int d = (c >= '0' && c <= '9')   ? c - '0'
                : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                         : -1;
        if (d < 0) return false;
        // Each digit moves the earlier ones up by four bits: 1A gives 1, then 1 * 16 + 10 = 26.
        // Six digits need 24 bits, so the value cannot overflow.
        v = v * 16 + static_cast<std::uint32_t>(d);
    }
    // Written only once the whole text has passed, so a bad colour leaves the previous one in
    // place.
    out = eng::Color::FromHex(v);
    return true;
}

bool ReadFloat(const nlohmann::json& j, const std::string& field, const CarSpec& spec, float& out,
               std::string& error) {
    if (!j.is_number()) return Fail(error, spec, field, "is not a number");
    double v = j.get<double>();
    // The value is read as a double and bounded just below the largest float, about 3.4e38, before
    // it is narrowed. 1e39 is a finite double but would not fit, so it is refused here.
    if (!std::isfinite(v) || std::fabs(v) > 3.0e38) return Fail(error, spec, field, "is not a finite number");
    out = static_cast<float>(v);
    return true;
}

bool ReadName(const nlohmann::json& entry, const char* key, const char* const* names, size_t count,
              const CarSpec& spec, int& out, std::string& error) {
    auto it = entry.find(key);
    // An absent key is not an error: out keeps the default it came with.
    if (it == entry.end()) return true;
    if (!it->is_string()) return Fail(error, spec, key, "is not a text");
    std::string value = it->get<std::string>();
    for (size_t i = 0; i < count; ++i) {
        // The comparison is exact, including case. Drift gives controller type 1, while drift is
        // refused as unknown.
        if (value == names[i]) {
            out = static_cast<int>(i);
            return true;
        }
    }
    return Fail(error, spec, key, "has the unknown value '" + value + "'");
}

}  // namespace

bool ParseCarSpec(const nlohmann::json& entry, CarSpec& out, std::string& error) {
    // Starts from the defaults so nothing from an earlier use of out remains. After a failure, out
    // holds whatever had been read up to that point.
    out = CarSpec();
    CarSpec& spec = out;
    if (!entry.is_object()) return Fail(error, spec, "entry", "is not an object");
    // Read before the other fields so that later messages can name the car. A name that is not a
    // text is skipped here and then reported as missing or empty.
    if (auto it = entry.find("name"); it != entry.end() && it->is_string())
        spec.name = it->get<std::string>();
    if (spec.name.empty()) return Fail(error, spec, "name", "is missing or empty");
    if (auto it = entry.find("style"); it != entry.end()) {
        if (!it->is_string()) return Fail(error, spec, "style", "is not a text");
        // Any text is accepted as a style, unlike the trailer below, which must be a known name.
        spec.style = it->get<std::string>();
    }
    if (auto it = entry.find("trailer"); it != entry.end()) {
        if (!it->is_string()) return Fail(error, spec, "trailer", "is not a text");
        spec.trailer = it->get<std::string>();
        if (!IsTrailerName(spec.trailer))
            return Fail(error, spec, "trailer", "has the unknown value '" + spec.trailer + "'");
    }
    if (!ReadName(entry, "driveType", DRIVE_TYPE_NAMES, std::size(DRIVE_TYPE_NAMES), spec, spec.driveType,
                  error))
        return false;
    if (!ReadName(entry, "controllerType", CONTROLLER_TYPE_NAMES, std::size(CONTROLLER_TYPE_NAMES), spec,
                  spec.controllerType, error))
        return false;
    if (!ReadName(entry, "rim", RIM_NAMES, std::size(RIM_NAMES), spec, spec.rimDesign, error)) return false;

    if (auto it = entry.find("totalGears"); it != entry.end()) {
        // A number written as 4.0 counts as a floating-point value in the JSON library and is
        // refused too.
        if (!it->is_number_integer()) return Fail(error, spec, "totalGears", "is not a whole number");
        long long g = it->get<long long>();
        // A wide bound that only makes the narrowing to int harmless. Zero gears pass here and are
        // turned down by ValidateCarSpec.
        if (g < -1000 || g > 1000) return Fail(error, spec, "totalGears", "is out of range");
        spec.totalGears = static_cast<int>(g);
    }
    // A missing group or key leaves the default untouched; a group that is present but not an
    // object refuses the whole entry.
    for (const FloatField& f : FLOAT_FIELDS) {
        const nlohmann::json* scope = &entry;
        std::string field = f.key;
        if (f.group) {
            auto g = entry.find(f.group);
            if (g == entry.end()) continue;
            if (!g->is_object()) return Fail(error, spec, f.group, "is not an object");
            scope = &*g;
            // The dotted name, such as dimensions.width, is used only in messages, to tell equal
            // keys in different groups apart.
            field = std::string(f.group) + "." + f.key;
        }
        auto it = scope->find(f.key);
        if (it == scope->end()) continue;
        if (!ReadFloat(*it, field, spec, spec.*(f.member), error)) return false;
    }
    if (auto g = entry.find("colors"); g != entry.end()) {
        if (!g->is_object()) return Fail(error, spec, "colors", "is not an object");
        for (const ColorField& c : COLOR_FIELDS) {
            auto it = g->find(c.key);
            if (it == g->end()) continue;
            std::string field = std::string("colors.") + c.key;
            // The type is tested first because reading a non-text value as a string would throw.
            if (!it->is_string() || !ParseHexColor(it->get<std::string>(), spec.*(c.member)))
                return Fail(error, spec, field, "is not a colour of the form #RRGGBB");
        }
    }
    // Has to come after the float fields, since dimensions.wheelRadius is the default for each
    // wheel. With 0.34 there, a list of an empty object and one with radius 0.36 gives 0.34 and
    // 0.36. The number of wheels is left to ValidateCarSpec.
    if (auto w = entry.find("wheels"); w != entry.end()) {
        if (!w->is_array()) return Fail(error, spec, "wheels", "is not a list");
        for (size_t i = 0; i < w->size(); ++i) {
            const nlohmann::json& wheel = (*w)[i];
            std::string field = "wheels[" + std::to_string(i) + "].radius";
            float r = spec.wheelRadius;
            if (!wheel.is_object())
                return Fail(error, spec, "wheels[" + std::to_string(i) + "]", "is not an object");
            if (auto rit = wheel.find("radius"); rit != wheel.end()) {
                if (!ReadFloat(*rit, field, spec, r, error)) return false;
            }
            spec.wheelRadii.push_back(r);
        }
    } else {
        // Without a list, four wheels share the common radius, which meets the count demanded
        // later.
        spec.wheelRadii.assign(4, spec.wheelRadius);
    }
    return true;
}

// Takes any spec, not just a parsed one, so it checks the name and the type numbers again. It
// changes nothing in the spec and returns at the first failing field.
bool ValidateCarSpec(const CarSpec& spec, std::string& error) {
    if (spec.name.empty()) return Fail(error, spec, "name", "is missing or empty");
    if (spec.totalGears < 1)
        return Fail(error, spec, "totalGears",
                    "must be at least 1 (got " + std::to_string(spec.totalGears) + ")");
    // The limits here and for the controller type are the last indexes of the name tables above.
    if (spec.driveType < 0 || spec.driveType > 2) return Fail(error, spec, "driveType", "is out of range");
    if (spec.controllerType < 0 || spec.controllerType > 7)
        return Fail(error, spec, "controllerType", "is out of range");
    struct Positive {
        const char* field;
        float value;
    };
    const Positive positives[] = {
        {"maxSpeed", spec.maxSpeed},
        {"steeringSensitivity", spec.steeringSensitivity},
        {"mass", spec.mass},
        {"grip", spec.grip},
        {"dimensions.length", spec.length},
        {"dimensions.width", spec.width},
        {"dimensions.height", spec.height},
        {"dimensions.wheelbase", spec.wheelbase},
        {"dimensions.track", spec.track},
        {"dimensions.wheelWidth", spec.wheelWidth},
        {"dimensions.suspensionTravel", spec.suspensionTravel},
    };
    for (const Positive& p : positives) {
        // Phrased as the negation of what is wanted, so NaN and infinity are refused along with
        // zero and negative values.
        if (!(std::isfinite(p.value) && p.value > 0.0f))
            return Fail(error, spec, p.field, "must be above 0 (got " + std::to_string(p.value) + ")");
    }
    // For these, zero is a legal value. The values and the names below are matched by index and
    // must keep the same order.
    const float nonNegatives[] = {spec.maxReverseSpeed, spec.engineTorque, spec.brakeTorque,
                                  spec.groundClearance, spec.speedDrag};
    const char* nonNegativeNames[] = {"maxReverseSpeed", "engineTorque", "brakeTorque",
                                      "dimensions.groundClearance", "speedDrag"};
    for (size_t i = 0; i < std::size(nonNegatives); ++i) {
        if (!(std::isfinite(nonNegatives[i]) && nonNegatives[i] >= 0.0f))
            return Fail(error, spec, nonNegativeNames[i], "must not be negative");
    }
    // Exactly four, so a shorter or longer wheel list in the data is refused even when its radii
    // are good.
    if (spec.wheelRadii.size() != 4)
        return Fail(error, spec, "wheels",
                    "must list four wheels (got " + std::to_string(spec.wheelRadii.size()) + ")");
    for (size_t i = 0; i < spec.wheelRadii.size(); ++i) {
        float r = spec.wheelRadii[i];
        if (!(std::isfinite(r) && r > 0.0f))
            return Fail(error, spec, "wheels[" + std::to_string(i) + "].radius",
                        "must be above 0 (got " + std::to_string(r) + ")");
    }
    return true;
}

namespace {

std::vector<CarCatalogueEntry> ReadCatalogue(const DataFile& file) {
    std::vector<CarCatalogueEntry> out;
    for (const DataValue& entry : file.Root()["cars"].AsList(1)) {
        CarCatalogueEntry e;
        // The second check runs only if parsing succeeded, so error keeps the first message and
        // ranges are never tested on a half-read spec.
        e.valid = ParseCarSpec(*entry.raw(), e.spec, e.error) && ValidateCarSpec(e.spec, e.error);
        // Reported through the data value, which ties the message to this entry of the document.
        if (!e.valid) entry.Fail(e.error);
        out.push_back(std::move(e));
    }
    return out;
}

}  // namespace

// For a document already in memory; the text passed along stands in for a file name.
std::vector<CarCatalogueEntry> LoadCarCatalogue(const nlohmann::json& document) {
    return ReadCatalogue(DataFile::FromJson("car catalogue", document));
}

std::vector<CarCatalogueEntry> LoadCarCatalogue() {
    return ReadCatalogue(DataFile::Load("cars.json"));
}

}  // namespace content
