/*
 * Draws a queue of picture jobs on worker threads and lets a caller jump the queue. The
 * constructor fills jobs_ and only then starts the workers, so the vector never grows while they
 * read it. Work takes jobs in order, while Get, Names and Count go through WaitFor; both paths
 * meet in Run, which stores the finished pictures. mutex_ guards the job states, next_ and
 * pictures_, and is released during the drawing itself.
 */
#include "art/ArtLibrary.h"

#include "art/ArtGenerators.h"

#include <algorithm>

namespace art {

namespace {

// Other names for pictures of the families.
constexpr std::pair<const char*, const char*> kAliases[] = {{"button_primary", "button_gold"}};

} // namespace

// The state only moves forward, from Waiting through Drawing to Done, and changes under mutex_.
struct ArtLibrary::Job {
    enum class State { Waiting, Drawing, Done };
    std::function<Pictures()> draw;
    bool family = false;
    State state = State::Waiting;
};

ArtLibrary::ArtLibrary() {
    auto family = [this](void (*add)(Pictures&)) {
        jobs_.push_back({[add] {
                             Pictures out;
                             add(out);
                             return out;
                         },
                         true});
    };
    auto parts = [this](Parts list) {
        for (ArtPart& part : list) {
            // The size before the push is the index the new job will get.
            single_[part.name] = jobs_.size();
            jobs_.push_back({[draw = std::move(part.draw)] { return Pictures{draw()}; }, false});
        }
    };
    // In the order the first screens need them: the gate's surfaces and logo first.
    parts(SurfaceParts());
    family(&AddIcons);
    family(&AddAvatars);
    family(&AddChips);
    family(&AddCardBack);
    family(&AddJoker);
    family(&AddDragonTiger);
    family(&AddAviatorArt);
    parts(CardParts());
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
    // No threads in this build: every picture is drawn when first asked for.
    unsigned threads = 0;
#else
    // hardware_concurrency may return 0 when the count is unknown, which the clamp turns into 1;
    // 32 gives 8.
    unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
#endif
    for (unsigned i = 0; i < threads; ++i) workers_.emplace_back([this] { Work(); });
}

ArtLibrary::~ArtLibrary() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    // A worker in the middle of a drawing still takes the lock and writes pictures_ afterwards, so
    // the members must outlive the join.
    for (auto& worker : workers_) worker.join();
}

void ArtLibrary::Run(size_t index, std::unique_lock<std::mutex>& lock) const {
    // Set before the lock is dropped, so no other thread starts the same job.
    jobs_[index].state = Job::State::Drawing;
    auto draw = jobs_[index].draw;
    lock.unlock();
    Pictures drawn = draw();
    lock.lock();
    for (auto& picture : drawn)
        if (picture) {
            std::string key = picture->Name();
            pictures_[key] = std::move(picture);
        }
    // Repeated after each job: an alias appears as soon as its target is stored and is skipped
    // until then.
    for (const auto& [alias, target] : kAliases)
        if (auto it = pictures_.find(std::string_view(target)); it != pictures_.end()) pictures_[alias] = it->second;
    jobs_[index].state = Job::State::Done;
    changed_.notify_all();
}

void ArtLibrary::Work() const {
    std::unique_lock lock(mutex_);
    for (;;) {
        while (next_ < jobs_.size() && jobs_[next_].state != Job::State::Waiting) ++next_;
        if (stopping_ || next_ == jobs_.size()) return;
        Run(next_, lock);
    }
}

void ArtLibrary::WaitFor(size_t index, std::unique_lock<std::mutex>& lock) const {
    // Without workers this branch does the drawing, and the wait below then finds the job Done and
    // returns at once.
    if (jobs_[index].state == Job::State::Waiting) Run(index, lock);
    changed_.wait(lock, [&] { return jobs_[index].state == Job::State::Done; });
}

platform::PictureRef ArtLibrary::Get(std::string_view name) const {
    std::unique_lock lock(mutex_);
    if (auto it = pictures_.find(name); it != pictures_.end()) return it->second;
    if (auto single = single_.find(name); single != single_.end()) {
        WaitFor(single->second, lock);
    } else {
        // The name is looked up again before each wait, as any finished job may have brought it.
        // An unknown name runs through both loops and so draws everything.
        for (size_t i = 0; i < jobs_.size() && pictures_.find(name) == pictures_.end(); ++i)
            if (jobs_[i].family) WaitFor(i, lock);
        for (size_t i = 0; i < jobs_.size() && pictures_.find(name) == pictures_.end(); ++i) WaitFor(i, lock);
    }
    auto it = pictures_.find(name);
    return it == pictures_.end() ? nullptr : it->second;
}

std::vector<std::string> ArtLibrary::Names() const {
    std::unique_lock lock(mutex_);
    for (size_t i = 0; i < jobs_.size(); ++i) WaitFor(i, lock);
    std::vector<std::string> names;
    names.reserve(pictures_.size());
    for (const auto& [name, _] : pictures_) names.push_back(name);
    return names;
}

size_t ArtLibrary::Count() const {
    std::unique_lock lock(mutex_);
    for (size_t i = 0; i < jobs_.size(); ++i) WaitFor(i, lock);
    return pictures_.size();
}

// The empty entry at 0 lets the rank index the table directly: 10 and 'H' give card_10H. The suit
// letter is not checked.
std::string ArtLibrary::CardName(int rank, char suit) {
    static const char* const kRanks[] = {"", "A", "2", "3", "4", "5", "6", "7", "8", "9", "10", "J", "Q", "K"};
    if (rank < 1 || rank > 13) return {};
    return std::string("card_") + kRanks[rank] + suit;
}

} // namespace art
