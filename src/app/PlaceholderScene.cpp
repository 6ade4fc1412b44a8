/*
 * Registers a scene that builds its node tree in code, and runs that scene's button, counter and
 * toast. Loading the scene calls Build, which creates the nodes and hands the component on the
 * root the handles it needs later. A click goes to Press, which updates the counter, plays the
 * sound and calls ShowToast; Update then counts the toast's time down and hides it. ShowToast is
 * static and finds its target through the shared instance handle, which Awake sets and OnDestroy
 * clears.
 */
#include "app/PlaceholderScene.h"

#include "platform/Engine.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioDevice.h"
#include "platform/Node.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

#include <array>
#include <cmath>

namespace {

using platform::Color;
using platform::Node;
using platform::Vec2;

constexpr Color Background = Color::Rgb(0x0e1116);
constexpr Color Felt = Color::Rgb(0x14532d);
constexpr Color Gold = Color::Rgb(0xf2c14e);
constexpr Color Pale = Color::Rgb(0xe8e6df);
constexpr Color Muted = Color::Rgb(0x9aa3ad);

Node* Block(Node* parent, std::string name, Vec2 position, Vec2 size) {
    Node* n = parent->CreateChild(std::move(name));
    n->rect.anchoredPosition = position;
    n->rect.sizeDelta = size;
    return n;
}

// Anchors on the parent's opposite corners with a zero size delta make the node as large as its
// parent and keep it so when the parent resizes.
void Stretch(Node* n) {
    n->rect.anchorMin = {0, 0};
    n->rect.anchorMax = {1, 1};
    n->rect.sizeDelta = {0, 0};
}

platform::Image* Picture(Node* n, const PlaceholderScene::PictureSource& pictures, std::string_view name,
                         Color fallback) {
    auto* image = n->AddComponent<platform::Image>();
    if (pictures) image->sprite = pictures(name);
    // The fallback colour is used when there is no picture source or when it has nothing under
    // this name. With a sprite the colour keeps its default, so the picture is not tinted by the
    // fallback.
    if (!image->sprite) image->color = fallback;
    return image;
}

platform::Text* Label(Node* n, std::string text, int size, Color color, bool bold = false) {
    auto* t = n->AddComponent<platform::Text>();
    t->text = std::move(text);
    t->fontSize = size;
    t->color = color;
    t->bold = bold;
    t->alignment = platform::TextAnchor::MiddleCenter;
    return t;
}

void Build(platform::Engine& engine, const PlaceholderScene::Assets& assets) {
    const auto& pictures = assets.pictures;
    Node* root = engine.CreateRoot("Main");
    Stretch(root);
    root->AddComponent<platform::Canvas>();
    root->AddComponent<platform::Image>()->color = Background;
    // The component's fields are filled in step by step below, after it has been added. Awake
    // reads none of them, and code added there should not count on them either.
    auto* scene = root->AddComponent<PlaceholderScene>();
    scene->clickSound = assets.click;

    Node* table = Block(root, "Table", {0, -40}, {1500, 620});
    Picture(table, pictures, "felt_table", Felt);

    Label(Block(root, "Title", {0, 440}, {1400, 110}), "TABLE STAKES", 84, Gold, true);
    Label(Block(root, "Subtitle", {0, 360}, {1400, 50}), "Server: " + assets.baseUrl, 30, Muted);

    Node* cards = Block(table, "Cards", {0, 120}, {900, 210});
    static constexpr std::array<const char*, 5> cardNames = {"card_AS", "card_KH", "card_QD", "card_JC", "card_10S"};
    for (size_t i = 0; i < cardNames.size(); ++i) {
        // Centres run -340, -170, 0, 170, 340. At 150 wide the cards have gaps of 20 and span 830
        // of the row's 900.
        Node* c = Block(cards, cardNames[i], {-340.f + 170.f * static_cast<float>(i), 0}, {150, 210});
        Picture(c, pictures, cardNames[i], i % 2 ? Color::Rgb(0xc0392b) : Pale);
    }

    Node* chips = Block(table, "Chips", {0, -130}, {900, 128});
    static constexpr std::array<const char*, 5> chipNames = {"chip_5", "chip_10", "chip_50", "chip_100", "chip_500"};
    // Matched to chipNames by index, so both arrays must keep the same order and length.
    static constexpr std::array<unsigned, 5> chipColours = {0xe74c3c, 0x3498db, 0x27ae60, 0x222222, 0x8e44ad};
    for (size_t i = 0; i < chipNames.size(); ++i) {
        // Centres run from -280 to 280 in steps of 140, which leaves 30 between chips 110 wide.
        Node* c = Block(chips, chipNames[i], {-280.f + 140.f * static_cast<float>(i), 0}, {110, 110});
        Picture(c, pictures, chipNames[i], Color::Rgb(chipColours[i]));
    }

    Node* avatar = Block(root, "Avatar", {-820, 440}, {120, 120});
    Picture(avatar, pictures, "avatar_0", Muted);

    Node* play = Block(root, "PlayButton", {0, -420}, {420, 110});
    Picture(play, pictures, "button_gold", Gold);
    auto* button = play->AddComponent<platform::Button>();
    Label(Block(play, "Label", {0, 0}, {400, 100}), "PLAY A SOUND", 40, Background, true);

    Node* counter = Block(root, "Presses", {700, -420}, {360, 60});
    scene->counterText = platform::Handle<platform::Text>(Label(counter, "Presses: 0", 32, Pale));

    Node* toast = Block(root, "Toast", {0, -300}, {640, 80});
    Picture(toast, pictures, "panel_dark", Color::Rgb(0x1c222b, 0.92f));
    scene->toastText = platform::Handle<platform::Text>(Label(Block(toast, "Text", {0, 0}, {620, 70}), "", 34, Gold));
    scene->toast = platform::Handle<Node>(toast);
    // Hidden until ShowToast activates it; the text inside starts empty for the same reason.
    toast->SetActive(false);

    // The callback holds a Handle and tests it rather than keeping a raw pointer, so a click
    // without a live scene does nothing.
    button->onClick.Subscribe([h = platform::Handle<PlaceholderScene>(scene)] {
        if (h) h->Press();
    });
}

} // namespace

void PlaceholderScene::Register(platform::Engine& engine, Assets assets) {
    // The closure owns the assets and Build takes them by const reference, so loading the scene
    // again finds them intact.
    engine.RegisterScene(Name, [assets = std::move(assets)](platform::Engine& e) {
        e.Build([&] { Build(e, assets); });
    });
}

std::shared_ptr<const platform::AudioClip> PlaceholderScene::SynthesiseClick() {
    auto clip = std::make_shared<platform::AudioClip>();
    clip->name = "click";
    // 40 milliseconds of samples, multiplied before dividing to keep integer precision: a rate of
    // 44100 would give 1764.
    const int n = clip->sampleRate * 40 / 1000;
    clip->samples.resize(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        float t = static_cast<float>(i) / static_cast<float>(clip->sampleRate);
        // The decay reaches exp(-4.8), about 0.008, at 40 ms, so the sound fades out before the
        // buffer ends instead of being cut off.
        float envelope = std::exp(-t * 120.f);
        clip->samples[static_cast<size_t>(i)] = 0.4f * envelope * std::sin(2 * 3.14159265f * 1800.f * t);
    }
    return clip;
}

void PlaceholderScene::ShowToast(std::string_view text) {
    if (!instance) return;
    instance->toastText->text = std::string(text);
    instance->toast->SetActive(true);
    // A call while the toast is showing replaces the text and starts the full time again.
    instance->toastLeft_ = ToastSeconds;
}

void PlaceholderScene::Press() {
    ++presses;
    counterText->text = "Presses: " + std::to_string(presses);
    // Without an audio service or a clip the press is still counted and the toast still appears.
    if (auto* audio = engine().services().audio; audio && clickSound) audio->Play(clickSound, false, 1, false);
    ShowToast("Good luck at the table!");
}

void PlaceholderScene::Awake() {
    // The first live scene keeps the handle; a second one does not take it over.
    if (!instance) instance = platform::Handle<PlaceholderScene>(this);
}

void PlaceholderScene::Update() {
    // Zero or less means no countdown is running, so the toast is hidden once, on the frame that
    // uses up the time. With steps of 0.5 s, 1.5 goes to 1.0, 0.5 and 0, and the third step hides
    // it.
    if (toastLeft_ <= 0) return;
    toastLeft_ -= engine().DeltaTime();
    if (toastLeft_ <= 0 && toast) toast->SetActive(false);
}

void PlaceholderScene::OnDestroy() {
    // The check keeps the destruction of another scene from clearing the handle of the one that
    // holds it.
    if (instance.Get() == this) instance = {};
}
