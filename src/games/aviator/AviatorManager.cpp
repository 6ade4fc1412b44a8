#include "games/aviator/AviatorManager.h"

#include "games/aviator/RocketMover.h"
#include "games/aviator/ShineEffect.h"
#include "net/GameAPIs.h"
#include "net/ServerRequest.h"
#include "net/ServerRequestHelper.h"
#include "platform/Engine.h"
#include "platform/Node.h"
#include "platform/std/FloatChars.h"
#include "platform/std/Format.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Text.h"
#include "shell/SoundManager.h"

#include <charconv>
#include <cmath>

namespace {

bool IsFailure(const std::string& reply) { return reply.rfind("Error:", 0) == 0; }

void Show(const platform::Handle<platform::Node>& node, bool active) {
    if (node) node->SetActive(active);
}

void SetText(const platform::Handle<platform::Text>& text, std::string value) {
    if (text) text->text = std::move(value);
}

// A child of a handled node, as the scene arranged it (a hint first, a
// highlight second).
platform::Node* ChildOf(platform::Behaviour* owner, int index) {
    if (!owner) return nullptr;
    return owner->node().GetChild(index);
}

void ShowChild(platform::Behaviour* owner, int index, bool active) {
    if (platform::Node* child = ChildOf(owner, index)) child->SetActive(active);
}

SoundManager* Sound() { return SoundManager::instance.Get(); }

} // namespace

std::optional<int64_t> AviatorManager::ParseWhole(std::string_view text) {
    int64_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::optional<double> AviatorManager::ParseDecimal(std::string_view text) {
    double value = 0;
    auto [end, ec] = platform::FromChars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::shared_ptr<ServerRequestHelper> AviatorManager::Channel(void (AviatorManager::*handler)(const std::string&)) {
    auto channel = ServerRequestHelper::Create();
    channel->OnRequestComplete.Subscribe(
        [self = platform::Handle<AviatorManager>(this), handler](const std::string& reply, ServerRequestHelper::Tag) {
            if (self) (self.Get()->*handler)(reply);
        });
    return channel;
}

void AviatorManager::SetBetButton(platform::Button* button) { betButton_ = button; }

void AviatorManager::OnEnable() {
    if (!clockRequest_) {
        clockRequest_ = Channel(&AviatorManager::OnClockReply);
        crashRequest_ = Channel(&AviatorManager::OnCrashReply);
        resultsRequest_ = Channel(&AviatorManager::OnPreResultsReply);
        chipsRequest_ = Channel(&AviatorManager::OnChipsReply);
        betRequest_ = Channel(&AviatorManager::OnBetReply);
        cashOutRequest_ = Channel(&AviatorManager::OnCashOutReply);
    }
    // A request that was open when the screen went away never answers.
    crashOpen_ = false;
    crashKnownFor_ = 0;

    peridId = 0;
    if (Rocket && Rocket->tail) Rocket->tail->fillAmount = 0;
    ClearBet();
    HideWin();

    fleincremnt = 0.1f;
    if (fleeCondition) fleeCondition->SetText("");
    if (flee) {
        ShowChild(flee.Get(), 0, true);
        flee->SetEnabled(true);
    }
    if (guessBtn) {
        guessBtn->SetEnabled(false);
        ShowChild(guessBtn.Get(), 1, false);
    }
    Show(starsParticlas, false);
    isBetPlaced = false;
    crashTarget = 2;

    GetDBTime();
    isGameStart = false;
    BuildAxisLabels();
    if (auto* sound = Sound()) sound->PlayBGMusicAviator();
    ShowIdleState();
    GetPreResults();
    SetChips();

    CancelInvoke("GetCarshTarget");
    InvokeRepeating("GetCarshTarget", 0, kCrashPollSeconds, [this] { GetCarshTarget(); });
}

void AviatorManager::OnDisable() {
    if (Rocket) Rocket->node().rect.anchoredPosition = RocketMover::kTakeOff;
    if (auto* sound = Sound()) {
        sound->StopAviatorRocketSound();
        sound->StopBGMusicAviator();
    }
    if (Rocket) Rocket->node().SetActive(false);
}

void AviatorManager::OnDestroy() {
    for (auto* channel : {&clockRequest_, &crashRequest_, &resultsRequest_, &chipsRequest_, &betRequest_,
                          &cashOutRequest_})
        if (*channel) (*channel)->RemoveAllListeners();
}

void AviatorManager::Update() {
    if (!isGameStart || startRocket) return;
    remiangTime -= engine().DeltaTime();
    if (fillerBar) fillerBar->fillAmount = idleTime > 0 ? remiangTime / idleTime : 0;
    SetText(timerTxt, platform::Format::ZeroZero(remiangTime > 0 ? remiangTime : 0));
    if (remiangTime <= 0) {
        startRocket = true;
        StartRocket();
    }
}

void AviatorManager::StartRocket() {
    ShowChild(guessBtn.Get(), 1, false);
    if (auto* sound = Sound()) sound->PlayAviatorRocketSound();

    if (Rocket) {
        if (std::optional<float> target = FleeFieldValue())
            Rocket->SetFleeValue(*target, true);
        else
            Rocket->SetFleeValue(0, false);
    }

    Show(starsParticlas, true);
    enableAndDisableBet(false);
    if (betTxt && betTxt->text != "0" && isBetPlaced) Show(cashOutBtn, true);

    Show(starttxt, false);
    Show(idleRocket, false);
    if (Rocket) Rocket->node().SetActive(true);
    if (fillerBar) {
        fillerBar->fillAmount = 1;
        fillerBar->node().SetActive(false);
    }
    if (timerTxt) timerTxt->node().SetActive(false);
    Show(bgBar, false);
}

std::optional<float> AviatorManager::FleeFieldValue() const {
    if (!fleeCondition) return std::nullopt;
    std::optional<double> value = ParseDecimal(fleeCondition->GetText());
    if (!value || std::fabs(*value) > 3.0e38) return std::nullopt;
    return static_cast<float>(*value);
}

// ---- Requests.

void AviatorManager::GetDBTime() { clockRequest_->SendRequestToServer(Form(), GameAPIs::aviatorGameStartApi, this); }

void AviatorManager::GetCarshTarget() {
    if (peridId <= 0 || crashOpen_ || crashKnownFor_ == peridId) return;
    if (!IsActiveAndEnabled()) return;
    Form form;
    form.AddField("period_id", peridId);
    crashOpen_ = true;
    crashPeriod_ = peridId;
    crashRequest_->SendRequestToServer(std::move(form), GameAPIs::aviatorcrash_atApi, this);
}

void AviatorManager::GetPreResults() {
    resultsRequest_->SendRequestToServer(Form(), GameAPIs::aviatorPreResultsApi, this);
}

void AviatorManager::SetChips() {
    if (content) {
        for (int i = content->ChildCount() - 1; i >= 0; --i) engine().Destroy(content->GetChild(i));
    }
    chipButtons_.clear();
    chipsRequest_->SendRequestToServer(Form(), GameAPIs::playchipAPi, this);
}

void AviatorManager::PlaceBet() {
    if (betAmount <= 0) return;
    if (guessBtn) guessBtn->SetEnabled(false);
    ShowChild(guessBtn.Get(), 1, false);
    Form form;
    form.AddField("userid", GameAPIs::GetUserID());
    form.AddField("amount", betAmount);
    form.AddField("period_id", peridId);
    // A field that is empty or holds no number ("." or "-") arms nothing.
    std::optional<float> target = FleeFieldValue();
    if (target)
        form.AddField("flee_condition", fleeCondition->GetText());
    else
        form.AddField("flee_condition", 0);
    betRequest_->SendRequestToServer(std::move(form), GameAPIs::aviatorBetApi, this);
}

void AviatorManager::CashOut(float v) {
    Form form;
    form.AddField("userid", GameAPIs::GetUserID());
    form.AddField("cash_at", platform::Format::FloatText(v));
    form.AddField("period_id", peridId);
    cashOutRequest_->SendRequestToServer(std::move(form), GameAPIs::aviatorCashOutApi, this);
}

// ---- Replies.

void AviatorManager::OnClockReply(const std::string& reply) {
    if (IsFailure(reply)) return;
    auto record = platform::FromJson<Aviator>(reply);
    if (!record || record->status != "success") return;
    std::optional<int64_t> a = ParseWhole(record->time);
    std::optional<int64_t> period = ParseWhole(record->period_id);
    std::optional<double> f = record->fly_at.empty() ? std::optional<double>(0) : ParseDecimal(record->fly_at);
    if (!a || !period || !f || *f < 0) return;
    if (*f != 0 && *f < 1) *f += 1;  // the server may send the part above 1

    if (*period != peridId) {
        // A new period: the last one's crash point says nothing about it.
        crashTarget = 2;
        crashKnownFor_ = 0;
        if (Rocket) Rocket->ForgetCrashPoint();
    }
    peridId = *period;
    SetText(hashTxt, record->hash.empty() ? std::string() : "Round " + record->period_id + "  #" + record->hash);
    GetCarshTarget();

    if (*a >= 10 && *f >= 1) {
        if (Rocket) {
            Rocket->flyAt = static_cast<float>(*f);
            Rocket->flying = true;
        }
        remiangTime = 0;
    } else {
        // A negative time counts the seconds until the period begins: -5 is
        // 5 s of pause and then the 10 s of betting.
        remiangTime = kBettingSeconds - static_cast<float>(*a % 10);
    }
    isGameStart = true;
}

void AviatorManager::OnCrashReply(const std::string& reply) {
    crashOpen_ = false;
    if (IsFailure(reply)) return;
    auto record = platform::FromJson<Aviator>(reply);
    if (!record || record->status != "success") return;
    std::optional<int64_t> period = record->period_id.empty() ? std::optional<int64_t>(crashPeriod_)
                                                              : ParseWhole(record->period_id);
    if (!period || *period != peridId || peridId <= 0) return;
    std::optional<double> c = ParseDecimal(record->crash_at);
    if (!c || *c <= 0) return;
    crashTarget = static_cast<float>(*c);
    crashKnownFor_ = peridId;
    if (Rocket) Rocket->DestroyAT(crashTarget);
}

void AviatorManager::OnBetReply(const std::string& reply) {
    if (IsFailure(reply)) return;
    auto record = platform::FromJson<Aviator>(reply);
    if (!record || record->status != "success") return;
    isBetPlaced = true;
    if (startRocket && Rocket && !Rocket->hitDone) Show(cashOutBtn, true);
}

void AviatorManager::OnCashOutReply(const std::string& reply) {
    if (IsFailure(reply)) return;
    auto record = platform::FromJson<AviatorPreResults>(reply);
    if (!record || record->status != "success") return;
    std::optional<double> w = ParseDecimal(record->winning);
    if (!w) return;
    if (Rocket && !Rocket->autoCashOut) {
        Rocket->autoCashOut = true;
        SHowWin(static_cast<float>(*w));
    }
}

void AviatorManager::OnPreResultsReply(const std::string& reply) {
    if (IsFailure(reply)) return;
    auto record = platform::FromJson<AviatorPreResults>(reply);
    if (!record || record->status != "success") return;
    // A shorter list than the strip leaves the rest of the strip empty.
    for (size_t i = 0; i < preResultsTxt.size(); ++i)
        SetText(preResultsTxt[i], i < record->results.size() ? record->results[i] + "x" : std::string());
}

void AviatorManager::OnChipsReply(const std::string& reply) {
    if (IsFailure(reply)) return;
    auto record = platform::FromJson<ResponseData>(reply);
    if (!record || record->status != "success") return;
    if (!content || !chipTemplate) return;
    chipButtons_.clear();
    engine().Build([&] {
    for (const CoinData& coin : record->data) {
        platform::Node* chip = chipTemplate(*content);
        if (!chip) continue;
        auto* image = chip->GetComponent<platform::Image>();
        if (image && chipPicture) {
            if (auto picture = chipPicture(coin.amount)) image->sprite = picture;
        }
        if (image) StartTask(ServerRequest::DownloadImage(*this, record->img_path + coin.img, image));
        if (platform::Node* label = chip->GetChild(0))
            if (auto* text = label->GetComponent<platform::Text>()) text->text.clear();
        if (platform::Node* value = chip->Find("Value"))
            if (auto* text = value->GetComponent<platform::Text>()) text->text = std::to_string(coin.amount);
        auto* button = chip->GetComponent<platform::Button>();
        if (!button) button = chip->AddComponent<platform::Button>();
        const int amount = coin.amount;
        button->onClick.Subscribe([self = platform::Handle<AviatorManager>(this), amount] {
            if (self) self->SetBetAmount(amount);
        });
        chipButtons_.emplace_back(button);
    }
    });
    enableAndDisableBet(!startRocket);
}

// ---- Bets and the automatic cash-out field.

void AviatorManager::SetBetAmount(int amount) {
    if (startRocket) return;
    betAmount += amount;
    SetText(betTxt, std::to_string(betAmount));
    ShowChild(guessBtn.Get(), 1, true);
    if (guessBtn) guessBtn->SetEnabled(true);
}

void AviatorManager::FleeUP() {
    if (!fleeCondition) return;
    std::optional<float> x = FleeFieldValue();
    if (fleeCondition->GetText().empty() || !x) {
        fleeCondition->SetText(platform::Format::FloatText(fleincremnt));
        return;
    }
    ShowChild(flee.Get(), 0, false);
    fleincremnt = *x;
    fleeCondition->SetText(platform::Format::FloatText(*x + 0.1f));
}

void AviatorManager::FleeDown() {
    if (!fleeCondition || fleeCondition->GetText().empty()) return;
    std::optional<float> x = FleeFieldValue();
    if (!x) return;
    fleincremnt = *x;
    const float lower = *x - 0.1f;
    fleeCondition->SetText(lower <= 0 ? std::string("0.00") : platform::Format::FloatText(lower));
}

void AviatorManager::DisableFleeEffect() {
    if (!flee) return;
    flee->SetEnabled(false);
    ShowChild(flee.Get(), 0, false);
}

void AviatorManager::enableAndDisableBet(bool interactable) {
    for (auto& button : chipButtons_)
        if (button) button->interactable = interactable;
    if (betButton_) betButton_->interactable = interactable;
}

// ---- Rounds.

void AviatorManager::UpdateGameAPI(float) { GetPreResults(); }

void AviatorManager::ShowIdleState() {
    Show(starsParticlas, false);
    isBetPlaced = false;
    betAmount = 0;
    enableAndDisableBet(true);
    Show(cashOutBtn, false);
    if (Rocket) SetText(Rocket->distancetxt, "1.00x");
    Show(starttxt, true);
    SetText(timerTxt, "0");
    isGameStart = false;
    startRocket = false;
    Show(idleRocket, true);
    if (Rocket) Rocket->node().SetActive(false);
    if (fillerBar) {
        fillerBar->fillAmount = 1;
        fillerBar->node().SetActive(true);
    }
    if (timerTxt) timerTxt->node().SetActive(true);
    Show(bgBar, true);
}

void AviatorManager::ClearBet() { SetText(betTxt, "0"); }

void AviatorManager::SHowWin(float w) {
    const std::string text = platform::Format::FloatText(w);
    for (auto* panel : {&win1, &win2}) {
        if (!*panel) continue;
        if (platform::Node* label = (*panel)->GetChild(0))
            if (auto* t = label->GetComponent<platform::Text>()) t->text = text;
        (*panel)->SetActive(true);
    }
    Invoke("HideWin", kWinShownSeconds, [this] { HideWin(); });
}

void AviatorManager::HideWin() {
    Show(win1, false);
    Show(win2, false);
}

void AviatorManager::BuildAxisLabels() {
    auto rebuild = [this](const platform::Handle<platform::Node>& axis, const NodeTemplate& make, int count,
                          auto&& place) {
        if (!axis || !make) return;
        for (int i = axis->ChildCount() - 1; i >= 0; --i) engine().Destroy(axis->GetChild(i));
        for (int i = 0; i < count; ++i) {
            platform::Node* label = make(*axis);
            if (!label) continue;
            place(*label, i);
        }
    };
    // One build for every label: each would otherwise walk the whole tree.
    engine().Build([&] {
    rebuild(lineV, vlineValues, totalvercalsgraph, [this](platform::Node& label, int i) {
        label.rect.anchoredPosition = {0, 86.f * static_cast<float>(i)};
        if (platform::Node* first = label.GetChild(0))
            if (auto* t = first->GetComponent<platform::Text>())
                t->text = platform::Format::F2(1 + textincrement * static_cast<float>(i)) + "x";
    });
    rebuild(lineH, hlineValues, htotalvercalsgraph, [this](platform::Node& label, int i) {
        label.rect.anchoredPosition = {264.f * static_cast<float>(i), 0};
        if (platform::Node* first = label.GetChild(0))
            if (auto* t = first->GetComponent<platform::Text>())
                t->text = platform::Format::FloatText(htextincrement * static_cast<float>(i)) + "s";
    });
    });
}
