// Every data file of assets/ fed broken variants: the whole file missing, empty, truncated or
// not JSON, and each value in it of the wrong type or left out. Each must end as a load error
// that names the file and the place inside it, and never as a crash, a thrown exception or a
// silent success.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "content/Assets.h"
#include "tests/support/GameFixture.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

struct DataFileCase {
    const char* file;   // under assets/
    const char* scene;  // a scene whose building reads it
    // Members that must be there; ".*" stands for every member of the object before it.
    // Every other member may be left out and the file still loads.
    std::vector<std::string> required;
    // Members the game does not read (notes for people editing the file).
    std::vector<std::string> unread;
};

const DataFileCase FILES[] = {
    {"world.json",
     "Main",
     {"size",
      "spawn",
      "spawn.position",
      "roads",
      "roads[0].name",
      "roads[0].from",
      "roads[0].to",
      "lots",
      "lots[0].name",
      "lots[0].center",
      "lots[0].size",
      "arena",
      "arena.name",
      "arena.center",
      "arena.size",
      "arena.coneRings",
      "arena.conesPerRing",
      "ramps",
      "ramps[0].name",
      "ramps[0].center",
      "ramps[0].size",
      "buildingBlocks",
      "buildingBlocks[0].center",
      "buildingBlocks[0].size"},
     {"comment"}},
    {"cars.json", "Garage", {"cars", "cars[0].name"}, {}},
    {"garage.json",
     "Garage",
     {"initialPrices", "priceIncrements", "webAddresses", "webAddresses[0].button", "webAddresses[0].label",
      "webAddresses[0].setting", "webAddresses[0].default"},
     {}},
    {"texts/start.json", "Start", {"labels", "English", "Turkish"}, {}},
    {"texts/garage.json", "Garage", {"labels", "labels.*", "lists", "lists.*"}, {}},
    {"texts/driving.json", "Main", {"labels", "English", "Turkish", "lists", "lists.*"}, {}},
};

void PrintTo(const DataFileCase& c, std::ostream* os) {
    *os << c.file;
}

// One broken form of a file: its text and where the fault is (empty: the whole file).
struct Variant {
    std::string label;
    std::string path;
    std::string text;
    bool missingFile = false;
    bool expectError = true;
};

// A value of another type than j.
json WrongType(const json& j) {
    if (j.is_number()) return "not a number";
    if (j.is_string()) return 12345;
    if (j.is_boolean()) return "yes";
    if (j.is_array()) return json::object({{"x", 1}});
    if (j.is_object()) return json::array({1});
    return 7;
}

bool Required(const DataFileCase& c, const std::string& parent, const std::string& path) {
    for (const std::string& r : c.required) {
        if (r == path) return true;
        if (r.size() > 2 && r.ends_with(".*") && r.substr(0, r.size() - 2) == parent) return true;
    }
    return false;
}

bool Unread(const DataFileCase& c, const std::string& path) {
    for (const std::string& u : c.unread) {
        if (path == u || path.starts_with(u + ".") || path.starts_with(u + "[")) return true;
    }
    return false;
}

// Walks the document: every member of every object (the first few of a large one, as they all
// take the same road), the first element of every list.
void Walk(const DataFileCase& c, const json& root, const json& node, const json::json_pointer& pointer,
          const std::string& path, std::vector<Variant>& out) {
    auto add = [&](const json::json_pointer& p, const std::string& childPath, const std::string& parentPath) {
        if (Unread(c, childPath)) return;
        json broken = root;
        broken[p] = WrongType(root[p]);
        out.push_back({"wrong type at " + childPath, childPath, broken.dump(2)});
        if (p.parent_pointer().empty() || root[p.parent_pointer()].is_object()) {
            json removed = root;
            removed[p.parent_pointer()].erase(p.back());
            out.push_back({"missing " + childPath, childPath, removed.dump(2), false,
                           Required(c, parentPath, childPath)});
        }
    };
    if (node.is_object()) {
        size_t n = 0;
        for (auto it = node.begin(); it != node.end() && n < 6; ++it, ++n) {
            const std::string childPath = path.empty() ? it.key() : path + "." + it.key();
            add(pointer / it.key(), childPath, path);
            Walk(c, root, it.value(), pointer / it.key(), childPath, out);
        }
    } else if (node.is_array() && !node.empty()) {
        const std::string childPath = path + "[0]";
        json broken = root;
        broken[pointer / 0] = WrongType(node[0]);
        out.push_back({"wrong type at " + childPath, childPath, broken.dump(2)});
        Walk(c, root, node[0], pointer / 0, childPath, out);
    }
}

std::vector<Variant> Variants(const DataFileCase& c, const std::string& good) {
    std::vector<Variant> out;
    out.push_back({"missing file", "", "", true});
    out.push_back({"empty file", "", ""});
    out.push_back({"blank file", "", "  \n\t\n"});
    out.push_back({"truncated", "", good.substr(0, good.size() / 2)});
    out.push_back({"cut after the first brace", "", "{"});
    out.push_back({"not JSON", "", "this is not a data file\n"});
    out.push_back({"a list instead of an object", "", "[1, 2, 3]"});
    out.push_back({"a number instead of an object", "", "42"});
    out.push_back({"null", "", "null"});
    const json root = json::parse(good);
    Walk(c, root, root, json::json_pointer(), "", out);
    return out;
}

std::string ReadFile(const std::string& path) {
    std::ifstream f(path);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

class BrokenDataTest : public testing_support::GameFixture,
                       public ::testing::WithParamInterface<DataFileCase> {
  protected:
    void SetUp() override {
        GameFixture::SetUp();
        original_ = content::AssetsDir();
        copy_ = TempPath("assets");
        fs::copy(original_, copy_, fs::copy_options::recursive);
        setenv("SIDESLIP_ASSETS", copy_.c_str(), 1);
    }
    void TearDown() override {
        GameFixture::TearDown();
        setenv("SIDESLIP_ASSETS", original_.c_str(), 1);
    }
    std::string original_, copy_;
};

// The words of a path ("roads[0].name" -> "roads[0]", "name") must all appear in the message.
bool NamesPath(const std::string& message, const std::string& path) {
    std::stringstream s(path);
    std::string part;
    while (std::getline(s, part, '.')) {
        if (message.find(part) == std::string::npos) return false;
    }
    return true;
}

}  // namespace

TEST_P(BrokenDataTest, EveryBrokenVariantIsALoadErrorNamingTheFileAndThePlace) {
    const DataFileCase& c = GetParam();
    const std::string target = copy_ + "/" + c.file;
    const std::string good = ReadFile(target);
    ASSERT_FALSE(good.empty()) << target;

    // The shipped file loads cleanly: the cases below fail for their fault alone.
    Launch(":memory:", c.scene);
    RunFrames(3);
    ASSERT_TRUE(engine->application.loadErrors.empty()) << engine->application.loadErrors.front();

    int checked = 0;
    for (const Variant& v : Variants(c, good)) {
        SCOPED_TRACE(std::string(c.file) + ": " + v.label);
        if (v.missingFile) {
            fs::remove(target);
        } else {
            std::ofstream(target, std::ios::trunc) << v.text;
        }
        Launch(":memory:", c.scene);
        RunFrames(3);
        const std::vector<std::string>& errors = engine->application.loadErrors;
        if (!v.expectError) {
            EXPECT_TRUE(errors.empty()) << "an optional member left out: " << errors.front();
            continue;
        }
        ASSERT_FALSE(errors.empty()) << "no load error";
        bool named = false;
        for (const std::string& e : errors) {
            if (e.find(target) != std::string::npos && NamesPath(e, v.path)) named = true;
        }
        EXPECT_TRUE(named) << "no error names " << target << " and '" << v.path
                           << "'; first: " << errors.front();
        ++checked;
    }
    std::ofstream(target, std::ios::trunc) << good;
    EXPECT_GT(checked, 12);
}

INSTANTIATE_TEST_SUITE_P(DataFiles, BrokenDataTest, ::testing::ValuesIn(FILES),
                         [](const ::testing::TestParamInfo<DataFileCase>& info) {
                             std::string name = info.param.file;
                             for (char& ch : name) {
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             }
                             return name;
                         });
