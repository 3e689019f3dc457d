/*
 * Plays the whole consent procedure locally: it decides whether the player must be asked, draws
 * the form, stores the answer and tells whether ads may be requested. Update comes first, because
 * its completion sets the status that both form functions and CanRequestAds depend on. Completions
 * wait in a queue that BeginFrame empties once their delay has passed, so a caller is not called
 * back from inside its own call. The answer is kept in a SQLite table or, without a usable file,
 * in memory for the run. Settings and script commands steer the region, the failures and the
 * automatic answer.
 */
#include "engine/services/LocalConsent.h"

#include <sqlite3.h>

#include <algorithm>
#include <map>

#include "engine/core/Log.h"
#include "engine/host/Automation.h"
#include "engine/store/Store.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace eng {
namespace {

constexpr int FORM_SORT_ORDER = 1100;  // above the house ads
constexpr const char* TABLE_SQL =
    "CREATE TABLE IF NOT EXISTS consent(key TEXT PRIMARY KEY, value TEXT NOT NULL)";

// These words are what gets stored, and LoadDecision compares against the same ones; changing them
// in one place makes saved answers read back as None.
const char* ChoiceText(ConsentChoice c) {
    return c == ConsentChoice::Granted ? "granted" : c == ConsentChoice::Refused ? "refused" : "";
}

// One point serves as both anchors and the pivot, so pos is measured from that point of the parent
// to the same point of the box. The title uses {0.5, 1} with y -60, an offset from the card's top
// edge.
RectTransform* PlaceRect(SceneObject& o, Vec2 anchor, Vec2 pos, Vec2 size) {
    auto* rt = o.AddComponent<RectTransform>();
    rt->anchorMin = rt->anchorMax = rt->pivot = anchor;
    rt->anchoredPosition = pos;
    rt->sizeDelta = size;
    return rt;
}

Text* Label(SceneObject& parent, const std::string& name, const std::string& text, Vec2 anchor, Vec2 pos,
            Vec2 size, int fontSize, Vec4 color) {
    SceneObject* o = parent.engine().CreateObject(name, &parent);
    PlaceRect(*o, anchor, pos, size);
    auto* t = o->AddComponent<Text>();
    t->text = text;
    t->fontSize = fontSize;
    t->color = color;
    // Keeps a label from catching the click meant for the button under it.
    t->raycastTarget = false;
    return t;
}

// Buttons hang from the middle of the parent's bottom edge. At 560 wide, the form's x offsets of
// -310 and 310 cover -590 to -30 and 30 to 590, leaving a gap of 60 between them.
Button* FormButton(SceneObject& parent, const std::string& name, const std::string& label, Vec2 pos,
                   Vec4 color, Vec4 textColor, std::function<void()> onClick) {
    SceneObject* o = parent.engine().CreateObject(name, &parent);
    PlaceRect(*o, {0.5f, 0.0f}, pos, {560, 130});
    auto* image = o->AddComponent<Image>();
    image->color = color;
    image->cornerRadius = 32.0f;
    auto* b = o->AddComponent<Button>();
    b->onClick.AddListener(std::move(onClick));
    Text* t = Label(*o, "Text", label, {0.5f, 0.5f}, {0, 0}, {560, 130}, 40, textColor);
    t->object().GetComponent<RectTransform>()->Stretch();
    return b;
}

}  // namespace

// The consent table in the store's file, through a connection of its own; the store's own
// connection never sees it (it reads prefs only).
struct LocalConsent::Storage {
    // Null sends Get and Set to the memory map; Open puts it back to null on each failure.
    sqlite3* db = nullptr;
    std::map<std::string, std::string> memory;  // when there is no file

    ~Storage() {
        if (db) sqlite3_close(db);
    }
    bool Open(const std::string& path) {
        // Without the create flag a missing file is an error instead of a new, empty database.
        if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
            // SQLite usually hands out a connection even when opening fails: it carries the
            // message and still has to be closed. It is null only when memory ran out.
            Log::Error(std::string("Consent: cannot open the store file for the consent table: ") +
                       (db ? sqlite3_errmsg(db) : "out of memory"));
            if (db) sqlite3_close(db);
            db = nullptr;
            return false;
        }
        // The store has its own connection to the same file, so a lock is waited for up to 2
        // seconds before a statement fails as busy.
        sqlite3_busy_timeout(db, 2000);
        char* err = nullptr;
        if (sqlite3_exec(db, TABLE_SQL, nullptr, nullptr, &err) != SQLITE_OK) {
            Log::Error(std::string("Consent: cannot create the consent table: ") + (err ? err : "?"));
            sqlite3_free(err);
            sqlite3_close(db);
            db = nullptr;
            return false;
        }
        return true;
    }
    // A missing key and a failed query both give an empty text, which LoadDecision treats as no
    // decision yet.
    std::string Get(const std::string& key) {
        if (!db) {
            auto it = memory.find(key);
            return it == memory.end() ? std::string() : it->second;
        }
        sqlite3_stmt* s = nullptr;
        std::string out;
        if (sqlite3_prepare_v2(db, "SELECT value FROM consent WHERE key = ?1", -1, &s, nullptr) ==
            SQLITE_OK) {
            sqlite3_bind_text(s, 1, key.c_str(), -1, SQLITE_TRANSIENT);
            if (sqlite3_step(s) == SQLITE_ROW) {
                // The text belongs to the statement and dies with it, so it is copied before the
                // finalize below.
                const unsigned char* v = sqlite3_column_text(s, 0);
                out = v ? reinterpret_cast<const char*>(v) : "";
            }
        }
        // Also reached when preparing failed; finalizing a null statement does nothing.
        sqlite3_finalize(s);
        return out;
    }
    // The key is the table's primary key, so a new answer replaces the old row instead of adding
    // one. If the write fails, the answer still holds in choice_ for this run.
    void Set(const std::string& key, const std::string& value) {
        if (!db) {
            memory[key] = value;
            return;
        }
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO consent(key, value) VALUES (?1, ?2)", -1, &s,
                               nullptr) == SQLITE_OK) {
            sqlite3_bind_text(s, 1, key.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(s, 2, value.c_str(), -1, SQLITE_TRANSIENT);
            if (sqlite3_step(s) != SQLITE_DONE)
                Log::Error(std::string("Consent: the decision was not saved: ") + sqlite3_errmsg(db));
        }
        sqlite3_finalize(s);
    }
    void Clear() {
        memory.clear();
        if (db) sqlite3_exec(db, "DELETE FROM consent", nullptr, nullptr, nullptr);
    }
};

LocalConsent::LocalConsent(Engine& engine) : engine_(engine), storage_(std::make_unique<Storage>()) {
    RegisterCommands();
}

// Runs once, from whichever comes first of BeginFrame, Update and the script command.
void LocalConsent::ReadSettings() {
    if (settingsRead_) return;
    settingsRead_ = true;
    const Application& app = engine_.application;
    // Only what the configuration names; fields a test or a script set stay as they are.
    const std::string geography = app.Setting("consent.geography");
    // A setting that is present decides the flag either way: a geography other than "eea" switches
    // it off, and likewise for "fail" below.
    if (!geography.empty()) inEea = geography == "eea";
    const std::string update = app.Setting("consent.update");
    if (!update.empty()) updateFails = update == "fail";
    const std::string form = app.Setting("consent.form");
    if (!form.empty()) formFails = form == "fail";
    // Unlike the flags above, an unknown answer leaves the scripted one as it was.
    const std::string answer = app.Setting("consent.answer");
    if (answer == "consent") scriptedAnswer = ConsentChoice::Granted;
    if (answer == "refuse") scriptedAnswer = ConsentChoice::Refused;
}

// Defined here, after Storage, because deleting it through the owning pointer needs the complete
// type.
LocalConsent::~LocalConsent() = default;

void LocalConsent::RegisterCommands() {
    // consent accept|refuse          answer the open form (waits for it)
    // consent geography eea|other    the player's region for later updates
    // consent update ok|fail         how later information updates complete
    // consent form ok|fail           how later forms complete
    using Result = Automation::Result;
    engine_.Module<Automation>().RegisterCommand(
        "consent", [this](const std::vector<std::string>& a, const std::string&) -> Result {
            // The configuration has to be read before the command applies, or a later first read
            // would overwrite what the script just set.
            ReadSettings();
            if (a.size() == 1 && (a[0] == "accept" || a[0] == "refuse")) {
                if (Answer(a[0] == "accept" ? ConsentChoice::Granted : ConsentChoice::Refused))
                    return Result{};
                Result wait;
                wait.retry = true;
                wait.error = "no consent form is open";
                return wait;
            }
            if (a.size() == 2 && a[0] == "geography" && (a[1] == "eea" || a[1] == "other")) {
                inEea = a[1] == "eea";
                return Result{};
            }
            if (a.size() == 2 && (a[0] == "update" || a[0] == "form") && (a[1] == "ok" || a[1] == "fail")) {
                (a[0] == "update" ? updateFails : formFails) = a[1] == "fail";
                return Result{};
            }
            return Result{false,
                          "consent takes accept|refuse, geography eea|other, update ok|fail or form ok|fail"};
        });
}

void LocalConsent::Post(std::function<void()> fn) {
    // The due time is fixed now, so changing latencySeconds later does not move what is already
    // queued: posted at 12.0 with a delay of 0.5, it runs in the first frame at or after 12.5.
    pending_.emplace_back(engine_.time.realTime + latencySeconds, std::move(fn));
}

void LocalConsent::BeginFrame() {
    ReadSettings();
    const double now = engine_.time.realTime;
    // Due completions are taken out before any of them runs, because one may call Post and change
    // pending_ while it is being walked. They run in the order they were posted, and what they
    // post waits for a later frame at the earliest.
    std::vector<std::function<void()>> due;
    std::erase_if(pending_, [&](auto& p) {
        // The small tolerance keeps a rounding error from delaying a completion that is due
        // exactly now by a frame.
        if (p.first > now + 1e-9) return false;
        due.push_back(std::move(p.second));
        return true;
    });
    for (auto& fn : due) {
        if (fn) fn();
    }
    // Placed after the loop so that a form opened by one of these completions is answered in the
    // same frame.
    if (formShown() && scriptedAnswer != ConsentChoice::None) Answer(scriptedAnswer);
}

// Deferred until Update or Reset needs the choice, then done once; afterwards choice_ is the
// working copy and storage is only written.
void LocalConsent::LoadDecision() {
    if (loaded_) return;
    loaded_ = true;
    // The result of Open is not needed: after a failure Storage works from its empty memory map,
    // so the player counts as not yet asked.
    if (engine_.hasStore() && engine_.store().Persistent()) storage_->Open(engine_.store().Path());
    const std::string stored = storage_->Get("choice");
    choice_ = stored == "granted"   ? ConsentChoice::Granted
              : stored == "refused" ? ConsentChoice::Refused
                                    : ConsentChoice::None;
}

void LocalConsent::SaveDecision() {
    storage_->Set("choice", ChoiceText(choice_));
}

// The outcome is picked now but status_ and privacy_ change when the queued completion runs; until
// then CanRequestAds answers from the previous state.
void LocalConsent::Update(const ConsentRequestParameters& parameters, ConsentCompletion done) {
    ReadSettings();
    LoadDecision();
    parameters_ = parameters;
    ++updates_;
    if (updateFails) {
        Post([this, done = std::move(done)] {
            // Unknown makes CanRequestAds false even when a granted choice is stored.
            status_ = ConsentStatus::Unknown;
            privacy_ = PrivacyOptionsRequirementStatus::Unknown;
            // The error lives only for the length of the callback, so done must copy what it wants
            // to keep.
            ConsentError error{1, "The consent information could not be reached."};
            if (done) done(&error);
        });
        return;
    }
    // Enabled debug settings override the configured region: with inEea true and a debug geography
    // other than EEA or Disabled, the result is NotRequired. The value is captured, so a later
    // geography command affects the next update, not this one.
    bool eea = inEea;
    if (parameters.hasDebugSettings && parameters.debugSettings.geography != DebugGeography::Disabled)
        eea = parameters.debugSettings.geography == DebugGeography::EEA;
    Post([this, eea, done = std::move(done)] {
        if (!eea) {
            status_ = ConsentStatus::NotRequired;
            privacy_ = PrivacyOptionsRequirementStatus::NotRequired;
        } else {
            // choice_ is read when the completion runs, so an answer or a reset made in between
            // counts. A refusal is Obtained as well, since the question is settled; CanRequestAds
            // tells the two apart.
            status_ = choice_ == ConsentChoice::None ? ConsentStatus::Required : ConsentStatus::Obtained;
            privacy_ = PrivacyOptionsRequirementStatus::Required;
        }
        if (done) done(nullptr);
    });
}

void LocalConsent::Reset() {
    // Opens the table first, so that Clear reaches the saved row. It also marks the decision as
    // loaded, so the next Update works with None instead of reading storage again.
    LoadDecision();
    storage_->Clear();
    choice_ = ConsentChoice::None;
    status_ = ConsentStatus::Unknown;
    privacy_ = PrivacyOptionsRequirementStatus::Unknown;
}

// A stored grant is not enough before an Update has completed, since the status is still Unknown.
// In the region that needs consent, Required and a refusal both give false.
bool LocalConsent::CanRequestAds() const {
    return status_ == ConsentStatus::NotRequired ||
           (status_ == ConsentStatus::Obtained && choice_ == ConsentChoice::Granted);
}

void LocalConsent::LoadAndShowConsentFormIfRequired(ConsentCompletion done) {
    // Nothing to ask counts as success, and so does an Unknown status: done gets no error and no
    // form appears.
    if (status_ != ConsentStatus::Required) {
        Post([done = std::move(done)] {
            if (done) done(nullptr);
        });
        return;
    }
    // The status stays Required, so a later call can still bring up the form.
    if (formFails) {
        Post([done = std::move(done)] {
            ConsentError error{2, "The consent form could not be loaded."};
            if (done) done(&error);
        });
        return;
    }
    OpenForm(std::move(done));
}

// Opens the form even after a choice was made, so that it can be changed. Where no privacy options
// are required this is an error, unlike the quiet success above.
void LocalConsent::ShowPrivacyOptionsForm(ConsentCompletion done) {
    if (privacy_ != PrivacyOptionsRequirementStatus::Required || formFails) {
        // The reason is captured at the time of the call. If the form is also set to fail, "not
        // required" still wins as the message.
        Post([done = std::move(done), required = privacy_ == PrivacyOptionsRequirementStatus::Required] {
            ConsentError error{3, required ? "The privacy options form could not be loaded."
                                           : "Privacy options are not required here."};
            if (done) done(&error);
        });
        return;
    }
    OpenForm(std::move(done));
}

bool LocalConsent::formShown() const {
    return form_.Get() != nullptr;
}

// The single way to settle a form, shared by its buttons, the script command and the scripted
// answer. None is rejected, so the form cannot be dismissed without a decision.
bool LocalConsent::Answer(ConsentChoice answer) {
    if (!formShown() || answer == ConsentChoice::None) return false;
    choice_ = answer;
    status_ = ConsentStatus::Obtained;
    SaveDecision();
    // Once the form is closed, a second answer fails the check at the top and cannot overwrite the
    // first.
    CloseForm();
    ConsentCompletion done = std::move(formDone_);
    // A moved-from function has an unspecified value, so it is cleared explicitly; the completion
    // then belongs to the queue alone.
    formDone_ = nullptr;
    Post([done = std::move(done)] {
        if (done) done(nullptr);
    });
    return true;
}

void LocalConsent::CloseForm() {
    if (SceneObject* f = form_.Get()) engine_.Destroy(f);
    form_.Reset();
}

void LocalConsent::OpenForm(ConsentCompletion done) {
    CloseForm();
    formDone_ = std::move(done);
    // The language is read once here; changing it while the form is open does not redraw the
    // texts.
    const bool tr = language == "Turkish";
    const Vec4 white{1, 1, 1, 1}, dim{0.75f, 0.78f, 0.85f, 1}, accent{1.0f, 0.70f, 0.10f, 1},
        dark{0.08f, 0.08f, 0.1f, 1};
    engine_.BeginBatch();
    SceneObject* root = engine_.CreateObject("Consent Form");
    root->AddComponent<Canvas>()->sortOrder = FORM_SORT_ORDER;
    SceneObject* back = engine_.CreateObject("Shade", root);
    back->AddComponent<RectTransform>()->Stretch();
    back->AddComponent<Image>()->color = {0.0f, 0.0f, 0.0f, 0.7f};
    SceneObject* card = engine_.CreateObject("Card", root);
    PlaceRect(*card, {0.5f, 0.5f}, {0, 0}, {1400, 860});
    auto* cardImage = card->AddComponent<Image>();
    cardImage->color = {0.10f, 0.12f, 0.17f, 0.98f};
    cardImage->cornerRadius = 36.0f;
    Label(*card, "Title", tr ? "Gizliliğiniz bizim için önemli" : "Your privacy matters to us", {0.5f, 1.0f},
          {0, -60}, {1300, 90}, 60, white);
    Label(*card, "Line 1",
          tr ? "Sideslip ücretsizdir ve reklamlarla desteklenir."
             : "Sideslip is free and paid for by advertising.",
          {0.5f, 1.0f}, {0, -200}, {1300, 60}, 36, dim);
    Label(*card, "Line 2",
          tr ? "Reklamları ilgi alanlarınıza göre seçmek için izin istiyoruz."
             : "We would like your permission to choose ads by your interests.",
          {0.5f, 1.0f}, {0, -270}, {1300, 60}, 36, dim);
    Label(*card, "Line 3",
          tr ? "Seçiminizi ayarlardaki gizlilik düğmesiyle değiştirebilirsiniz."
             : "You can change your choice later with the privacy button.",
          {0.5f, 1.0f}, {0, -340}, {1300, 60}, 36, dim);
    FormButton(*card, "Consent", tr ? "Kabul et" : "Consent", {-310, 80}, accent, dark,
               [this] { Answer(ConsentChoice::Granted); });
    FormButton(*card, "Do not consent", tr ? "Kabul etme" : "Do not consent", {310, 80},
               {0.2f, 0.22f, 0.28f, 1.0f}, white, [this] { Answer(ConsentChoice::Refused); });
    engine_.EndBatch();
    // A scene change must not take the form away: its completion is raised through Answer, which
    // needs the form to be open.
    engine_.KeepAcrossScenes(root);
    form_ = root;
}

}  // namespace eng
