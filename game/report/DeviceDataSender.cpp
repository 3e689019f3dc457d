/*
 * Posts one small JSON record about the app and device to a configured https endpoint each time
 * the component starts. OnCreate reads the settings and the stored hasSentBefore flag, which
 * OnStart needs to decide whether and what to send. SendData then waits as a routine without
 * blocking the frame, and sets the flag after a success. requestDone ends up true on the skipped,
 * successful and failed paths alike.
 */
#include "game/report/DeviceDataSender.h"

#include <ctime>
#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/host/SystemUi.h"
#include "engine/services/HttpRequest.h"
#include "engine/store/Store.h"

namespace game {
namespace {

std::string TodayUtc() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    // The date takes ten characters and a terminator, so 16 is enough.
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &utc);
    return text;
}

}  // namespace

std::string DeviceDataSender::DataModel::ToJson() const {
    // The ordered type writes the keys in the order they are added here; the plain json type would
    // sort them.
    nlohmann::ordered_json j;
    j["date"] = date;
    j["first_open_count"] = first_open_count;
    j["device_id"] = device_id;
    j["api_version"] = api_version;
    j["is_reopen"] = is_reopen;
    j["company_name"] = company_name;
    j["product_name"] = product_name;
    // Invalid UTF-8 in a platform name is replaced rather than thrown over.
    return j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::string DeviceDataSender::GetAndroidAPILevel(eng::Engine& engine) {
    // A missing module and an empty answer both end in "Unknown", so the field is never empty.
    if (auto* ui = engine.FindModule<eng::SystemUi>()) {
        std::string level = ui->ApiLevel();
        if (!level.empty()) return level;
    }
    return "Unknown";
}

std::string DeviceDataSender::EndpointFor(const std::string& base) {
    std::string url = base;
    const std::string path = REPORT_PATH;
    // A base that already ends in the path is returned as it is, so the setting may hold either
    // form. Otherwise trailing slashes are dropped first, however many there are.
    if (url.size() >= path.size() && url.compare(url.size() - path.size(), path.size(), path) == 0)
        return url;
    while (!url.empty() && url.back() == '/') url.pop_back();
    return url + path;
}

void DeviceDataSender::OnCreate() {
    const std::string base = engine().application.Setting("webUrl");
    // An empty setting must stay empty: with the path appended, OnStart would no longer see that
    // reporting is off.
    webUrl = base.empty() ? "" : EndpointFor(base);
    trustedCaFile = engine().application.Setting("webCaFile");
    hasSentBefore = engine().hasStore() && engine().store().GetInt("hasSentBefore") == 1;
}

void DeviceDataSender::OnStart() {
    if (webUrl.empty()) {
        eng::Log::Info("Device report: no endpoint is set (setting webUrl); nothing is sent.");
        requestDone = true;
        return;
    }
    if (!eng::IsHttpsUrl(webUrl)) {
        eng::Log::Warning("Device report: the endpoint is not an https address; nothing is sent.");
        requestDone = true;
        return;
    }
    const eng::Application& app = engine().application;
    // The first report carries count 1 and isReopen false, later ones 0 and true. The device_id
    // field is filled with the device model.
    StartRoutine(SendData(TodayUtc(), hasSentBefore ? 0 : 1, app.deviceModel, GetAndroidAPILevel(engine()),
                          hasSentBefore, app.companyName, app.productName));
}

// The strings are taken by value so that they live in the routine's frame; references to OnStart's
// temporaries would dangle after the first wait.
eng::Routine DeviceDataSender::SendData(std::string date, int count, std::string deviceId,
                                        std::string apiVersion, bool isReopen, std::string companyName,
                                        std::string productName) {
    DataModel record{std::move(date),       count,    std::move(deviceId),
                     std::move(apiVersion), isReopen, std::move(companyName),
                     std::move(productName)};
    eng::HttpRequestOptions options;
    options.url = webUrl;
    options.method = "POST";
    options.headers = {{"Content-Type", "application/json"}};
    options.body = record.ToJson();
    options.trustedCaFile = trustedCaFile;
    options.connectTimeout = connectTimeout;
    options.totalTimeout = totalTimeout;
    request_ = eng::HttpRequest::Start(std::move(options));
    // The frame's own handle keeps the request alive for the whole wait; the predicate only looks
    // (it may be destroyed after the frame's locals).
    std::shared_ptr<eng::HttpRequest> request = request_;
    auto finished = [r = request.get()] { return r->done(); };
    co_await eng::WaitUntil(finished);
    const eng::HttpResponse& answer = request->response();
    if (answer.Success()) {
        // The flag is stored only after a success, so a failed first report goes out as a first
        // one again on the next start. The member keeps its value for this run.
        if (!hasSentBefore && engine().hasStore()) {
            engine().store().SetInt("hasSentBefore", 1);
            engine().store().Save();
        }
        lastSucceeded = true;
        eng::Log::Info("Successful: " + eng::PrintableExcerpt(answer.body, LOGGED_ANSWER_CHARS));
    } else {
        std::string why = answer.error;
        // A body is added only when the server did answer, to show why it refused; the excerpt
        // limits its length.
        if (answer.transferred && !answer.body.empty()) {
            why += ": " + eng::PrintableExcerpt(answer.body, LOGGED_ANSWER_CHARS);
        }
        eng::Log::Error("POST Error: " + why);
    }
    requestDone = true;
    // Drops only the member's handle; the local one still holds the request, and so answer, until
    // the routine ends.
    request_.reset();
}

}  // namespace game
