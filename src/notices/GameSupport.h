#pragma once
// GameSupport: the support contacts, a list of buttons that each open a
// support channel's address in the browser. At its first activation it
// loads the server's list twice, once into the support panel's list and
// once into the shop's, each with its own request; every entry becomes a
// copy of the button template with the channel's name and picture. An entry
// without a link makes a button that does nothing.
//
// Scene-supplied: btn (the button template: an image, its label as first
// child, a Button), content (the support panel's list), contentshop (the
// shop's list).

#include "platform/Behaviour.h"
#include "platform/Handle.h"
#include "platform/Task.h"
#include "platform/json/JsonRecord.h"

#include <functional>
#include <string>
#include <vector>

namespace platform {
class Node;
}

class GameSupport : public platform::Behaviour {
public:
    using ButtonTemplate = std::function<platform::Node*(platform::Node& parent)>;

    struct Data {
        std::string name;
        std::string link;
        std::string img;
        JSON_FIELDS(Data, name, link, img)
    };
    struct SupportData {
        std::string status;
        std::vector<Data> data;
        std::string img_path;
        JSON_FIELDS(SupportData, status, data, img_path)
    };

    ButtonTemplate btn;
    platform::Handle<platform::Node> content, contentshop;

    void LoadSupportMethods(platform::Handle<platform::Node> ctn, ButtonTemplate button);

protected:
    void Start() override;

private:
    static platform::Task<> LoadSupportFromServer(GameSupport* self, platform::Handle<platform::Node> ctn,
                                                  ButtonTemplate button);
    void AddEntry(platform::Node& ctn, const ButtonTemplate& button, const Data& entry, const std::string& imgPath);
};
