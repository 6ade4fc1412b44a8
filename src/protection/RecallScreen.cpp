/*
 * Shows the player's past rounds page by page and lets each row check the fairness of its round.
 * RecallScreen requests the rounds of one game, builds a row per record and keeps the last id as
 * the cursor for older pages. RecallRow::Set fills a row and must come before Verify, because the
 * check reads the stored record. Verify starts CheckRound, which gathers the signed epoch, the
 * players' seeds and the delayed key into a RoundRecord; RoundVerifier judges it and Show displays
 * the verdict.
 */
#include "protection/RecallScreen.h"

#include "net/RoundSeeds.h"
#include "platform/std/Sha256.h"
#include "platform/TaskScheduler.h"
#include "platform/host/Host.h"

#include "net/CommitmentStore.h"
#include "net/Form.h"
#include "net/GameAPIs.h"
#include "net/ServerRequest.h"
#include "platform/Engine.h"
#include "platform/Node.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"
#include "protection/ProtectionApi.h"
#include "protection/RoundVerifier.h"
#include "shell/ToastManager.h"

#include <ctime>

namespace protection {

namespace {

constexpr platform::Color kVerified = platform::Color::Rgb(0x4ade80);
constexpr platform::Color kWarning = platform::Color::Rgb(0xf87171);
constexpr platform::Color kNeutral = platform::Color::Rgb(0xa9b2bd);

// The server's times are in milliseconds; the division drops the fraction, so 1500 becomes second
// 1. The result is in the device's own time zone, like "05 Mar 14:07:09".
std::string TimeOfDay(int64_t milliseconds) {
    std::time_t time = static_cast<std::time_t>(milliseconds / 1000);
    std::tm local{};
    localtime_r(&time, &local);
    char text[32];
    std::strftime(text, sizeof text, "%d %b %H:%M:%S", &local);
    return text;
}

// A missing value, or one that is neither string nor number, becomes an empty string, which
// callers treat as absent.
std::string Text(const platform::JsonValue* value) {
    if (!value) return "";
    if (value->IsString()) return value->AsString();
    if (value->IsNumber()) return value->Dump();
    return "";
}

} // namespace

// Joins the bets with commas, each as its choice followed by the amount. An aviator bet of 100
// with cash_out "2.5" and auto "3" reads "out at 2.5x (auto 3x) 100"; a cash_out that is missing
// or "0" reads "no cash-out".
std::string RecallRow::BetsText(std::string_view game, const std::vector<RecallBet>& bets) {
    std::string text;
    for (const RecallBet& bet : bets) {
        std::string choice;
        if (game == "aviator") {
            std::string cashOut = Text(bet.choice.Find("cash_out"));
            std::string target = Text(bet.choice.Find("auto"));
            choice = cashOut.empty() || cashOut == "0" ? "no cash-out" : "out at " + cashOut + "x";
            if (!target.empty() && target != "0") choice += " (auto " + target + "x)";
        } else if (game == "fun_target") {
            choice = "No. " + Text(&bet.choice);
        } else {
            choice = Text(&bet.choice);
        }
        if (!text.empty()) text += ", ";
        text += choice + " " + bet.amount;
    }
    return text;
}

// A null result means the round is not drawn yet. Games not named here fall through to the raw
// JSON, so a new game still shows something.
std::string RecallRow::ResultText(std::string_view game, const platform::JsonValue& result) {
    if (result.IsNull()) return "Not drawn yet";
    if (game == "dragon_tiger") {
        const auto* dragon = result.Find("dragon_card_id");
        const auto* tiger = result.Find("tiger_card_id");
        const auto* win = result.Find("win_card");
        if (!dragon || !tiger || !win) return "?";
        return RoundVerifier::CardName(static_cast<int>(dragon->AsInteger())) + " v " +
               RoundVerifier::CardName(static_cast<int>(tiger->AsInteger())) + ": " + win->AsString();
    }
    if (game == "aviator") return "Crash " + Text(result.Find("crash_at")) + "x";
    if (game == "fun_target") return "Number " + Text(&result);
    return result.Dump();
}

void RecallRow::Set(std::string game, RecallRound record) {
    game_ = std::move(game);
    record_ = std::move(record);
    // Whatever an earlier check left belongs to the previous record, so it is dropped before the
    // new one is shown and sharing is switched off with it.
    signedRecord.clear();
    if (share) share->interactable = false;
    verified_ = false;
    if (round) round->text = "#" + std::to_string(record_.round_id);
    if (time) time->text = TimeOfDay(record_.starts_at);
    if (bets) bets->text = BetsText(game_, record_.bets);
    if (staked) staked->text = record_.amount;
    if (payout) payout->text = record_.settled ? record_.payout : "open";
    if (result) result->text = ResultText(game_, record_.result);
    if (verdict) {
        // The hash noted on this device is preferred, as it was kept when the bet was made;
        // otherwise the text says plainly that the hash comes from the server. Just the first 16
        // characters are shown.
        auto kept = CommitmentStore::Kept(game_, record_.round_id);
        std::string commitment = kept ? "Hash kept at your bet " + kept->substr(0, 16) + "\u2026"
                                      : "No hash kept on this device; the server's is " + record_.hash.substr(0, 16) +
                                            "\u2026";
        verdict->text = record_.seed.empty() ? "The seed is published once the result is" : commitment;
        verdict->color = kNeutral;
    }
    // Without the published seed there is nothing to check, so the button stays off.
    if (verify) verify->interactable = !record_.seed.empty();
}

// The button is off while the check runs, so a row cannot start a second one; Show turns it on
// again.
void RecallRow::Verify() {
    if (verify) verify->interactable = false;
    if (verdict) {
        verdict->text = "Checking\u2026";
        verdict->color = kNeutral;
    }
    StartTask(CheckRound(this));
}

platform::Task<> RecallRow::CheckRound(RecallRow* self) {
    Form form;
    form.AddField("game", self->game_);
    form.AddField("round_id", std::to_string(self->record_.round_id));
    auto body = co_await ServerRequest::Post(*self, ProtectionApi::FairnessEpoch(), std::move(form));

    RoundRecord round;
    round.game = self->game_;
    round.roundId = self->record_.round_id;
    round.seedHex = self->record_.seed;
    round.serverHash = self->record_.hash;
    // The kept hash and the server's present one go into the record separately, so that the
    // verifier can tell them apart.
    round.keptHash = CommitmentStore::Kept(self->game_, self->record_.round_id);
    round.result = self->record_.result;
    round.settled = self->record_.settled;
    for (const RecallBet& bet : self->record_.bets)
        round.bets.push_back({bet.id, bet.choice, bet.amount, bet.payout, bet.state});
    round.publicKeyHex = epochPublicKey;
    std::optional<EpochReply> reply;
    if (body) reply = platform::FromJson<EpochReply>(*body);
    if (!reply) {
        // A missing epoch does not end the check: the reason is recorded and the rest is still
        // gathered.
        round.noEpoch = "The round's signed epoch could not be loaded";
    } else if (reply->status != "success") {
        round.noEpoch = "The server shows no signed epoch for this round";
    } else {
        round.epoch = SignedEpoch{reply->game,      reply->number,   reply->first_round,  reply->rounds,
                                  reply->head,      reply->delay,    reply->salt_rule,    reply->published_at,
                                  reply->signature};
        round.epochSaltHex = reply->salt;
        auto signature = RoundVerifier::EpochSignature(*round.epoch, round.publicKeyHex);
        round.epochSignature = co_await std::move(signature);
    }

    // The players' seeds and what the key was made with.
    Form keyForm;
    keyForm.AddField("game", self->game_);
    keyForm.AddField("round_id", std::to_string(self->record_.round_id));
    auto keyBody = co_await ServerRequest::Post(*self, ProtectionApi::FairnessRound(), std::move(keyForm));
    std::optional<RoundKeyReply> parts;
    if (keyBody) parts = platform::FromJson<RoundKeyReply>(*keyBody);
    if (!parts || parts->status != "success") {
        // Without this list the check stops here. Show enables the verify button again, so the
        // player can retry.
        self->Show({false, "\u26a0 The round's list of players' seeds could not be loaded"});
        co_return;
    }
    round.contributions = parts->contributions;
    round.digestHex = parts->digest;
    round.saltHex = parts->salt;
    round.delay = parts->delay;
    round.ownSeed = RoundSeeds::Sent(self->game_, self->record_.round_id);

    // A long delay is run a slice per frame, so the screen stays live.
    auto seed = platform::Sha256::FromHex(round.seedHex);
    // The key is computed only from a seed that decodes to 32 bytes and a digest that is present;
    // otherwise round.key stays unset and the verifier gets the record without it.
    if (seed && seed->size() == 32 && !round.digestHex.empty()) {
        if (auto start = RoundVerifier::KeyStart(round, *seed)) {
            platform::Sha256::Digest value{};
            std::copy(start->begin(), start->end(), value.begin());
            // Hashes the start value round.delay times. A delay of two and a half slices takes
            // three steps and gives up the frame after the first two; a delay of 0 leaves the
            // start value as the key.
            for (int64_t done = 0; done < round.delay;) {
                int64_t step = std::min<int64_t>(kDelaySlice, round.delay - done);
                value = platform::Sha256::Repeated(value, step);
                done += step;
                if (done < round.delay) co_await platform::NextFrame();
            }
            round.key.assign(value.begin(), value.end());
        }
    }
    // The record text is stored before Show, which enables sharing only if it is not empty.
    self->signedRecord = RoundVerifier::RecordText(round);
    self->Show(RoundVerifier::Check(round));
}

void RecallRow::ShareRecord() {
    if (signedRecord.empty()) return;
    if (platform::Host* host = engine().services().host)
        host->ShareText(signedRecord, "Round #" + std::to_string(record_.round_id) + " record", "");
}

void RecallRow::Show(const Verdict& outcome) {
    verified_ = outcome.verified;
    if (verify) verify->interactable = true;
    if (share) share->interactable = !signedRecord.empty();
    if (verdict) {
        verdict->text = outcome.text;
        verdict->color = outcome.verified ? kVerified : kWarning;
    }
}

void RecallScreen::OnEnable() {
    // Reloads the game whose tab is lit, so reopening the popup shows fresh rounds; with no tab
    // lit, the first game is used.
    for (const Game& game : games)
        if (game.tab && game.tab->IsOn()) {
            ShowGame(game.name);
            return;
        }
    if (!games.empty()) ShowGame(games.front().name);
}

void RecallScreen::ShowGame(const std::string& game) {
    game_ = game;
    Load(0);
}

void RecallScreen::ShowOlder() {
    // Zero means no page is shown yet, which also holds while one is loading, so a press then does
    // nothing.
    if (oldestShown_ > 0) Load(oldestShown_);
}

void RecallScreen::ShowNewest() { Load(0); }

void RecallScreen::ClearRows() {
    if (!content) return;
    // Walks backwards so that removing a child cannot shift the ones still to visit. Rows already
    // destroyed but still listed are skipped.
    for (int i = content->ChildCount() - 1; i >= 0; --i) {
        platform::Node* row = content->GetChild(i);
        if (!row->IsDestroyed()) engine().Destroy(row);
    }
}

// Empties the page and its cursor before asking for rounds older than the given id; 0 asks for the
// latest.
void RecallScreen::Load(int64_t before) {
    before_ = before;
    oldestShown_ = 0;
    ClearRows();
    if (older) older->interactable = false;
    if (emptyTxt) {
        emptyTxt->text = "Loading\u2026";
        emptyTxt->node().SetActive(true);
    }
    if (pageTxt) pageTxt->text = before > 0 ? "Rounds before #" + std::to_string(before) : "Your latest rounds";
    StartTask(Fetch(this, ++latestLoad_, game_, before));
}

platform::Task<> RecallScreen::Fetch(RecallScreen* self, uint64_t load, std::string game, int64_t before) {
    Form form;
    form.AddField("userid", GameAPIs::GetUserID());
    form.AddField("game", game);
    if (before > 0) form.AddField("before", std::to_string(before));
    auto body = co_await ServerRequest::Post(*self, ProtectionApi::HistoryRounds(), std::move(form));
    // Only the newest load may fill the page. If load 4 is still under way when another tab starts
    // load 5, the reply to 4 is dropped here, so its rounds never appear under the wrong game.
    if (load != self->latestLoad_) co_return;
    std::optional<RecallReply> reply;
    if (body) reply = platform::FromJson<RecallReply>(*body);
    if (!reply) {
        if (self->emptyTxt) self->emptyTxt->text = "The history could not be loaded";
        co_return;
    }
    if (reply->status != "success") {
        ToastManager::Error(reply->message);
        if (self->emptyTxt) self->emptyTxt->text = reply->message;
        co_return;
    }
    self->Fill(*reply);
}

void RecallScreen::Fill(const RecallReply& reply) {
    if (emptyTxt) {
        emptyTxt->text = before_ > 0 ? "No older rounds" : "No rounds played yet";
        emptyTxt->node().SetActive(reply.data.empty());
    }
    if (!content || !rowTemplate) return;
    for (const RecallRound& record : reply.data) {
        // The template creates nodes and components, so it has to run inside Engine::Build.
        platform::Node* row = engine().Build([&] { return rowTemplate(*content); });
        if (auto* recall = row ? row->GetComponent<RecallRow>() : nullptr) recall->Set(game_, record);
        // The last record's id ends up as the cursor for ShowOlder, which relies on the server
        // listing the newest rounds first.
        oldestShown_ = record.round_id;
    }
    // A full page may have older rounds behind it.
    if (older) older->interactable = reply.data.size() >= 20;
}

} // namespace protection
