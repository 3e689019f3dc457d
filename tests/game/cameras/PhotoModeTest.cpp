/*
 * Takes photos through the whole chain of key press, capture request, delivered picture, written
 * file and message, and also exercises its failure paths. Each test points the pictures folder
 * setting at a temporary directory and puts the old value back afterwards, because environment
 * variables are shared by the whole test process. The order is Make, then a request by F12 or
 * TakePhoto, then DrawFrame; a photo is not reported before the picture has been handed over.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/render/ScreenCapture.h"
#include "engine/store/Store.h"
#include "game/cameras/PhotoMode.h"

using namespace eng;
using game::PhotoMode;
namespace fs = std::filesystem;

namespace {

constexpr float DT = 1.0f / 60.0f;

// A scene with only the photo component; the pictures folder is a temporary one, and the
// test plays the renderer's part by handing over a picture.
class PhotoModeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Log::SetEcho(false);
        const char* old = std::getenv("XDG_PICTURES_DIR");
        // The optional tells a variable that was unset from one that was empty, so TearDown can
        // bring back either state exactly.
        saved = old ? std::optional<std::string>(old) : std::nullopt;
        // The process id keeps test runs going on at the same time out of each other's folder;
        // removing it first clears what an aborted run with the same id may have left.
        dir = fs::temp_directory_path() / ("sideslip-photos-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        setenv("XDG_PICTURES_DIR", dir.c_str(), 1);
        engine.SetStore(Store::Open(":memory:"));
    }
    void TearDown() override {
        saved ? setenv("XDG_PICTURES_DIR", saved->c_str(), 1) : unsetenv("XDG_PICTURES_DIR");
        fs::remove_all(dir);
        Log::SetEcho(true);
    }
    PhotoMode* Make(int language) {
        // Written before the component exists, so the language is in place whenever the component
        // first reads it; the frame below lets it start.
        engine.store().SetInt("Language", language);
        photo = engine.CreateObject("Photo Mode")->AddComponent<PhotoMode>();
        engine.Frame(DT);
        return photo;
    }
    void PressF12() {
        Input& input = engine.Module<Input>();
        // Held for exactly one frame. Releasing it afterwards keeps the frames that follow from
        // seeing F12 as still pressed.
        input.SetKey("f12", true);
        engine.Frame(DT);
        input.SetKey("f12", false);
    }
    // What the renderer does at the end of the frame's 3D drawing.
    void DrawFrame() {
        ScreenCapture& capture = engine.Module<ScreenCapture>();
        // A picture is delivered only if one was asked for, so a lost request shows up as a
        // missing photo. The data is a 4 by 4 image with four bytes per pixel, 64 bytes in all.
        if (capture.wanted()) capture.Deliver(std::vector<std::uint8_t>(4 * 4 * 4, 200), 4, 4);
        engine.Frame(DT);
    }

    Engine engine;
    PhotoMode* photo = nullptr;
    fs::path dir;
    std::optional<std::string> saved;
};

}  // namespace

TEST_F(PhotoModeTest, F12SavesAPhotoInThePicturesFolderAndSaysSoInThePlayersLanguage) {
    struct Case {
        int language;
        const char* prefix;
    } cases[] = {{0, "Photo saved: "}, {1, "Fotoğraf kaydedildi: "}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.prefix);
        Make(c.language);
        PressF12();
        EXPECT_TRUE(photo->message.empty()) << "the line waits for the picture";
        DrawFrame();
        ASSERT_FALSE(photo->lastPhoto.empty());
        const fs::path file = photo->lastPhoto;
        // The test creates only the outer folder, so the subfolder in this path must have been
        // made while saving.
        EXPECT_EQ(file.parent_path(), dir / "Sideslip");
        EXPECT_EQ(file.extension(), ".png");
        EXPECT_TRUE(fs::is_regular_file(file));
        EXPECT_EQ(photo->message, c.prefix + file.string());
        EXPECT_FALSE(photo->messageIsError);
        // 170 frames are about 2.8 seconds and the 20 after them make about 3.2, so the two checks
        // enclose the three seconds.
        for (int i = 0; i < 170; ++i) engine.Frame(DT);
        EXPECT_FALSE(photo->message.empty()) << "the line stays about three seconds";
        for (int i = 0; i < 20; ++i) engine.Frame(DT);
        EXPECT_TRUE(photo->message.empty());
        // The old component has to go before the next language is tried, or both would react to
        // the same key press. Its pointer is stale from here until Make sets it again.
        engine.Destroy(&photo->object());
        engine.Frame(DT);
    }
}

TEST_F(PhotoModeTest, APicturesFolderThatCannotBeWrittenIsReportedNotClaimedAsSaved) {
    // The pictures "folder" is a file: no Sideslip folder can be made inside it.
    const fs::path file = dir / "not-a-folder";
    std::ofstream(file) << "x";
    setenv("XDG_PICTURES_DIR", file.c_str(), 1);
    for (int language : {0, 1}) {
        Make(language);
        photo->TakePhoto();
        DrawFrame();
        EXPECT_TRUE(photo->messageIsError);
        EXPECT_TRUE(photo->lastPhoto.empty());
        const std::string expected = language ? "Fotoğraf kaydedilemedi: " : "Photo not saved: ";
        // Searching backwards from position 0 can match only at the very start, so this tests for
        // the prefix.
        EXPECT_EQ(photo->message.rfind(expected, 0), 0u) << photo->message;
        EXPECT_NE(photo->message.find((file / "Sideslip").string()), std::string::npos) << photo->message;
        engine.Destroy(&photo->object());
        engine.Frame(DT);
    }
    // Without any pictures folder the player hears that too.
    unsetenv("XDG_PICTURES_DIR");
    const char* home = std::getenv("HOME");
    // Copied into a string because the pointer from getenv may no longer be valid once the
    // variable is removed.
    const std::string oldHome = home ? home : "";
    unsetenv("HOME");
    Make(0);
    photo->TakePhoto();
    // The failure is known before any picture is drawn, so no DrawFrame is needed. As an EXPECT it
    // lets the test go on after a mismatch, and HOME is still restored below.
    EXPECT_EQ(photo->message, "Photo not saved: no pictures folder found");
    if (!oldHome.empty()) setenv("HOME", oldHome.c_str(), 1);
}

TEST_F(PhotoModeTest, PhotosTakenInTheSameSecondGetNamesOfTheirOwn) {
    const std::time_t when = 1766656800;  // a fixed moment
    const std::string first = PhotoMode::NewPhotoPath(dir.string(), when);
    EXPECT_EQ(fs::path(first).parent_path(), dir);
    // A name counts as taken only once a file with it exists, so each path is written before the
    // next is requested; the same second would otherwise give the same name again.
    std::ofstream(first) << "taken";
    const std::string second = PhotoMode::NewPhotoPath(dir.string(), when);
    EXPECT_NE(second, first);
    std::ofstream(second) << "taken";
    const std::string third = PhotoMode::NewPhotoPath(dir.string(), when);
    EXPECT_NE(third, first);
    EXPECT_NE(third, second);
    EXPECT_EQ(fs::path(second).stem().string(), fs::path(first).stem().string() + "-2");
}
