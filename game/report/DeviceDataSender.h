#pragma once
#include <memory>
#include <string>

#include "engine/core/Engine.h"

namespace eng {
class HttpRequest;
}

namespace game {

// Posts a small report about the device and the edition once per start of its scene. The first
// report the server accepts (a 2xx answer) sets the store's "hasSentBefore"; every later report
// says it is a re-open. Nothing is sent without an endpoint, and only https endpoints are used.
class DeviceDataSender : public eng::Component {
  public:
    // The report record; members in this order are the JSON members' order.
    struct DataModel {
        std::string date;  // UTC, "yyyy-MM-dd"
        int first_open_count = 0;
        std::string device_id;    // the device model name, not a unique id
        std::string api_version;  // OS API level, or "Unknown"
        bool is_reopen = false;
        std::string company_name;
        std::string product_name;

        // One compact UTF-8 JSON object with the seven members in declaration order.
        std::string ToJson() const;
    };

    static constexpr const char* REPORT_PATH = "/wp-content/themes/highlight/first_time_user.php";
    static constexpr size_t LOGGED_ANSWER_CHARS = 200;

    // The endpoint: the setting "webUrl" (scheme and host) with the report path appended.
    std::string webUrl;
    bool hasSentBefore = false;  // the store's "hasSentBefore" is 1
    // Optional extra certificate authority (setting "webCaFile"), for a private server.
    std::string trustedCaFile;
    float connectTimeout = 5.0f;  // s
    float totalTimeout = 10.0f;   // s
    bool requestDone = false;     // the report of this start has its outcome (for tests and logs)
    bool lastSucceeded = false;

    static std::string GetAndroidAPILevel(eng::Engine& engine);
    // The endpoint for a configured base address: the report path appended unless it is there.
    static std::string EndpointFor(const std::string& base);

    void OnCreate() override;
    void OnStart() override;

    eng::Routine SendData(std::string date, int count, std::string deviceId, std::string apiVersion,
                          bool isReopen, std::string companyName, std::string productName);

  private:
    std::shared_ptr<eng::HttpRequest> request_;
};

}  // namespace game
