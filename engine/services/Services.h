#pragma once

namespace eng {

class Engine;
class AdService;
class ConsentService;

// The services the game reaches through their interfaces. Both are the local stand-ins (house
// ads, the in-game consent form); they are created with the first call.
AdService& Advertising(Engine& engine);
ConsentService& Consent(Engine& engine);

}  // namespace eng
