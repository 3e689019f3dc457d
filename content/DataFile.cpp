/*
 * Reads JSON through handles that check a value when it is asked for and give the caller's
 * fallback if it does not fit. A DataFile parses its text into a shared State; Root hands out a
 * DataValue on it, and members and elements are further DataValues that carry a pointer into the
 * same document, a path for the messages and a Presence. Typed reads pass through Expect for the
 * kind and then check range or size themselves. Faults end in Record, which counts, filters and
 * reports them, while values below a faulty one turn Silent so that one mistake does not set off a
 * chain of messages.
 */
#include "content/DataFile.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "content/Assets.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"

namespace content {

using nlohmann::json;

// Held jointly by the file and the values drawn from it, so a value stays usable after its
// DataFile is gone. Values point straight into document, which must therefore not change once Root
// has been called.
struct DataValue::State {
    std::string name;  // the file as the messages name it
    json document;
    // Stays false when loading failed; Root then hands out a Silent value, since the fault is
    // already recorded.
    bool readable = false;
    std::vector<std::string> errors;
    std::set<std::string> seen;  // a value read twice reports its fault once
    size_t faults = 0;           // every fault, repeats included: tells a read whether its parts held
};

namespace {

// A broken file can yield an error per element; the first ones tell the story.
constexpr size_t MAX_REPORTED_ERRORS = 20;

std::string Describe(const json& j) {
    switch (j.type()) {
        case json::value_t::null:
            return "null";
        case json::value_t::boolean:
            return j.get<bool>() ? "true" : "false";
        case json::value_t::number_integer:
        case json::value_t::number_unsigned:
        case json::value_t::number_float:
            return "the number " + j.dump();
        case json::value_t::string: {
            std::string s = j.get<std::string>();
            if (s.size() > 40) s = s.substr(0, 40) + "...";
            return "the text " + json(s).dump();
        }
        case json::value_t::array:
            return "a list of " + std::to_string(j.size());
        case json::value_t::object:
            return "an object";
        default:
            return "an unreadable value";
    }
}

// A side at the limit of double counts as open and is left out: 0 with no upper bound reads " of
// at least 0".
std::string RangeText(Range r) {
    const bool hasMin = r.min > -std::numeric_limits<double>::max();
    const bool hasMax = r.max < std::numeric_limits<double>::max();
    auto num = [](double v) {
        std::ostringstream s;
        s << v;
        return s.str();
    };
    if (hasMin && hasMax) return " from " + num(r.min) + " to " + num(r.max);
    if (hasMin) return " of at least " + num(r.min);
    if (hasMax) return " of at most " + num(r.max);
    return "";
}

bool IsObjectJson(const json& j) {
    return j.is_object();
}
bool IsListJson(const json& j) {
    return j.is_array();
}
bool IsTextJson(const json& j) {
    return j.is_string();
}
bool IsNumberJson(const json& j) {
    return j.is_number();
}
bool IsBoolJson(const json& j) {
    return j.is_boolean();
}

void Record(DataValue::State& s, const std::string& path, const std::string& what) {
    // Counted before the duplicate check, so a second read of the same bad value still shows as a
    // fault to AsVec2, AsVec3 and AsFloatList.
    ++s.faults;
    std::string text = s.name + ": " + (path.empty() ? "" : path + ": ") + what;
    if (!s.seen.insert(text).second) return;
    s.errors.push_back(text);
    // The 20th message goes out with the closing note; from the 21st on they are only kept in
    // errors.
    if (s.errors.size() > MAX_REPORTED_ERRORS) return;
    if (s.errors.size() == MAX_REPORTED_ERRORS) text += " (further errors in this file are not reported)";
    if (eng::Engine* engine = eng::Engine::Current()) {
        engine->application.ReportLoadError(text);
    } else {
        eng::Log::Error(text);
    }
}

}  // namespace

// DataValue --------------------------------------------------------------------------------

DataValue::DataValue(std::shared_ptr<State> state, const json* j, std::string path, Presence presence)
    : state_(std::move(state)), json_(j), path_(std::move(path)), presence_(presence) {}

bool DataValue::present() const {
    return presence_ == Presence::Here && json_;
}
bool DataValue::IsObject() const {
    return present() && json_->is_object();
}
bool DataValue::IsList() const {
    return present() && json_->is_array();
}
bool DataValue::IsText() const {
    return present() && json_->is_string();
}
bool DataValue::IsNumber() const {
    return present() && json_->is_number();
}

bool DataValue::Fail(const std::string& expectation) const {
    if (state_) Record(*state_, path_, expectation);
    return false;
}

// The gate of the typed reads: returns the json only if it is there and of the right kind. Null
// tells the caller to take its fallback, and anything worth saying has been recorded by then.
const json* DataValue::Expect(bool (*is)(const json&), const char* expectation) const {
    if (!state_) return nullptr;
    switch (presence_) {
        case Presence::Here:
            if (json_ && is(*json_)) return json_;
            Fail(std::string("expected ") + expectation + ", found " +
                 (json_ ? Describe(*json_) : "nothing"));
            return nullptr;
        case Presence::Missing:
            Fail(std::string("missing, expected ") + expectation);
            return nullptr;
        // An optional value left out is no fault, and a Silent one lies below something already
        // reported, so both end without a message.
        case Presence::Absent:
        case Presence::Silent:
            return nullptr;
    }
    return nullptr;
}

// Looking up a key never reports that key as missing; the message comes when the returned value is
// read. A parent that is itself missing or no object is reported here, and the child becomes
// Silent.
DataValue DataValue::Member(const std::string& key, bool required) const {
    std::string path = path_.empty() ? key : path_ + "." + key;
    // Absence is inherited even by required members: the fields of an optional object are demanded
    // only if the object is there.
    if (presence_ == Presence::Absent) return DataValue(state_, nullptr, path, Presence::Absent);
    const json* object = Expect(IsObjectJson, "an object");
    if (!object) return DataValue(state_, nullptr, path, Presence::Silent);
    auto it = object->find(key);
    if (it == object->end())
        return DataValue(state_, nullptr, path, required ? Presence::Missing : Presence::Absent);
    return DataValue(state_, &*it, path, Presence::Here);
}

DataValue DataValue::operator[](const std::string& key) const {
    return Member(key, true);
}

DataValue DataValue::Optional(const std::string& key) const {
    return Member(key, false);
}

bool DataValue::ExpectObject() const {
    return Expect(IsObjectJson, "an object") != nullptr;
}

// Bounds are inclusive, and a value outside them is replaced by the fallback, not clamped: with 0
// to 1, reading 1.5 records "expected a number from 0 to 1, found the number 1.5".
double DataValue::AsDouble(double fallback, Range range) const {
    const std::string expectation = "a number" + RangeText(range);
    const json* j = Expect(IsNumberJson, expectation.c_str());
    if (!j) return fallback;
    const double v = j->get<double>();
    if (!std::isfinite(v) || v < range.min || v > range.max) {
        Fail("expected " + expectation + ", found " + Describe(*j));
        return fallback;
    }
    return v;
}

float DataValue::AsFloat(float fallback, Range range) const {
    // Beyond what a float holds is out of range for every field of the game.
    constexpr double FLOAT_LIMIT = 3.0e38;
    // Narrowed ahead of the check, so 1e39 is refused as out of range and never reaches the cast
    // to float.
    range.min = std::max(range.min, -FLOAT_LIMIT);
    range.max = std::min(range.max, FLOAT_LIMIT);
    return static_cast<float>(AsDouble(fallback, range));
}

// Read as a double and then tested for being whole, so 3.0 is accepted as 3 while 3.5 gives the
// fallback.
int DataValue::AsInt(int fallback, Range range) const {
    // Limits the range to what int holds, which keeps the final cast defined.
    range.min = std::max(range.min, static_cast<double>(std::numeric_limits<int>::min()));
    range.max = std::min(range.max, static_cast<double>(std::numeric_limits<int>::max()));
    const std::string expectation = "a whole number" + RangeText(range);
    const json* j = Expect(IsNumberJson, expectation.c_str());
    if (!j) return fallback;
    const double v = j->get<double>();
    if (!std::isfinite(v) || v != std::floor(v) || v < range.min || v > range.max) {
        Fail("expected " + expectation + ", found " + Describe(*j));
        return fallback;
    }
    return static_cast<int>(v);
}

bool DataValue::AsBool(bool fallback) const {
    const json* j = Expect(IsBoolJson, "true or false");
    return j ? j->get<bool>() : fallback;
}

std::string DataValue::AsText(const std::string& fallback, bool nonEmpty) const {
    const json* j = Expect(IsTextJson, nonEmpty ? "a text that is not empty" : "a text");
    if (!j) return fallback;
    std::string v = j->get<std::string>();
    if (nonEmpty && v.empty()) {
        Fail("expected a text that is not empty, found \"\"");
        return fallback;
    }
    return v;
}

// A wrong size yields an empty list, not a shortened one: AsList(2, 2) on three elements records
// "expected a list of 2, found a list of 3". The elements are not checked here; each one is when
// it is read.
std::vector<DataValue> DataValue::AsList(size_t minSize, size_t maxSize) const {
    std::vector<DataValue> out;
    std::string expectation = "a list";
    if (minSize > 0 && maxSize == minSize) {
        expectation = "a list of " + std::to_string(minSize);
    } else if (minSize > 0 && maxSize != std::numeric_limits<size_t>::max()) {
        expectation = "a list of " + std::to_string(minSize) + " to " + std::to_string(maxSize);
    } else if (minSize > 0) {
        expectation = "a list of at least " + std::to_string(minSize);
    } else if (maxSize != std::numeric_limits<size_t>::max()) {
        expectation = "a list of at most " + std::to_string(maxSize);
    }
    const json* j = Expect(IsListJson, expectation.c_str());
    if (!j) return out;
    if (j->size() < minSize || j->size() > maxSize) {
        Fail("expected " + expectation + ", found " + Describe(*j));
        return out;
    }
    out.reserve(j->size());
    for (size_t i = 0; i < j->size(); ++i)
        out.push_back(DataValue(state_, &(*j)[i], path_ + "[" + std::to_string(i) + "]", Presence::Here));
    return out;
}

// Members come sorted by key, not in the order of the file, because json keeps its objects in a
// sorted map.
std::vector<std::pair<std::string, DataValue>> DataValue::AsMembers() const {
    std::vector<std::pair<std::string, DataValue>> out;
    const json* j = Expect(IsObjectJson, "an object");
    if (!j) return out;
    for (auto it = j->begin(); it != j->end(); ++it) {
        std::string path = path_.empty() ? it.key() : path_ + "." + it.key();
        out.emplace_back(it.key(), DataValue(state_, &it.value(), path, Presence::Here));
    }
    return out;
}

// All or nothing: one bad component gives the whole fallback, never a mix of the two.
eng::Vec2 DataValue::AsVec2(eng::Vec2 fallback, Range range) const {
    const std::vector<DataValue> items = AsList(2, 2);
    // Two items also prove that state_ is set, because Expect gives nothing without it.
    if (items.size() != 2) return fallback;
    // Compares faults and not errors, since a repeated fault adds no new error. Both components
    // are read either way, so both can report.
    const size_t before = state_->faults;
    eng::Vec2 v{items[0].AsFloat(0.0f, range), items[1].AsFloat(0.0f, range)};
    return state_->faults == before ? v : fallback;
}

eng::Vec3 DataValue::AsVec3(eng::Vec3 fallback, Range range) const {
    const std::vector<DataValue> items = AsList(3, 3);
    if (items.size() != 3) return fallback;
    const size_t before = state_->faults;
    eng::Vec3 v{items[0].AsFloat(0.0f, range), items[1].AsFloat(0.0f, range), items[2].AsFloat(0.0f, range)};
    return state_->faults == before ? v : fallback;
}

// A faulty element keeps its place as AsText's default fallback, so positions still match the
// file; AsFloatList drops the whole list instead.
std::vector<std::string> DataValue::AsTextList(size_t minSize) const {
    std::vector<std::string> out;
    for (const DataValue& v : AsList(minSize)) out.push_back(v.AsText());
    return out;
}

std::vector<float> DataValue::AsFloatList(Range range, size_t minSize) const {
    std::vector<float> out;
    const std::vector<DataValue> items = AsList(minSize);
    // A value without a state gives an empty list above and still gets here, hence the test.
    const size_t before = state_ ? state_->faults : 0;
    for (const DataValue& v : items) out.push_back(v.AsFloat(0.0f, range));
    // A list with a bad element is no list of numbers: callers take their fallback.
    if (state_ && state_->faults != before) out.clear();
    return out;
}

// DataFile ---------------------------------------------------------------------------------

DataFile DataFile::Load(const std::string& relative) {
    // The full path serves as the file's name in messages, showing which assets folder was used.
    const std::string path = AssetPath(relative);
    std::ifstream f(path, std::ios::binary);
    if (!f) {
        DataFile file;
        // A file that cannot be opened still gets a state, because Root, ok, name and errors use
        // it unchecked.
        file.state_ = std::make_shared<DataValue::State>();
        file.state_->name = path;
        Record(*file.state_, "", std::string("cannot be read (") + std::strerror(errno) + ")");
        return file;
    }
    std::stringstream text;
    text << f.rdbuf();
    return FromText(path, text.str());
}

// Malformed JSON does not throw out of here; it leaves readable false and one recorded error.
DataFile DataFile::FromText(const std::string& name, const std::string& text) {
    DataFile file;
    file.state_ = std::make_shared<DataValue::State>();
    DataValue::State& s = *file.state_;
    s.name = name;
    // Caught before parsing so that a blank file is called empty and not a syntax error.
    if (text.find_first_not_of(" \t\r\n") == std::string::npos) {
        Record(s, "", "is empty, expected a JSON object");
        return file;
    }
    try {
        s.document = json::parse(text);
        s.readable = true;
    } catch (const json::exception& e) {
        // The parser's own words carry the line and column of the fault.
        std::string what = e.what();
        if (auto p = what.find("parse error"); p != std::string::npos) what = what.substr(p);
        Record(s, "", "is not valid JSON (" + what + ")");
    }
    return file;
}

// For a document already in memory; a root that is no object is noticed only in Root.
DataFile DataFile::FromJson(const std::string& name, json document) {
    DataFile file;
    file.state_ = std::make_shared<DataValue::State>();
    file.state_->name = name;
    file.state_->document = std::move(document);
    file.state_->readable = true;
    return file;
}

DataValue DataFile::Root() const {
    if (!state_->readable) return DataValue(state_, nullptr, "", DataValue::Presence::Silent);
    DataValue root(state_, &state_->document, "", DataValue::Presence::Here);
    // Reports a root that is no object right away. Member lookups on it fail with the same text,
    // which Record then drops as a duplicate.
    root.ExpectObject();
    return root;
}

// Covers only what has been read so far, as values are checked on reading; ask after the last
// read.
bool DataFile::ok() const {
    return state_->errors.empty();
}

const std::string& DataFile::name() const {
    return state_->name;
}

// A copy of the distinct messages, including those past the reporting limit and without the
// closing note.
std::vector<std::string> DataFile::errors() const {
    return state_->errors;
}

}  // namespace content
