#pragma once
// Engine: the scene tree, the frame clock and the per-frame systems. One frame
// runs, in order: input events and pointer dispatch, fixed steps of 0.02 s of
// game time, Update of every active behaviour (in the order they were
// enabled), the task phase (services are pumped first, then frame waits, time
// waits and woken tasks resume), due scheduled calls, tweens, layout, drawing,
// and finally the destruction of what was destroyed during the frame and the
// loading of a requested scene.
//
// Services (HTTP, preferences, audio, host, rooms, clipboard) are plain
// pointers the backend sets up before the first frame; a headless test engine
// simply leaves out what it does not need.

#include "platform/Handle.h"
#include "platform/Math.h"
#include "platform/ScheduledCalls.h"
#include "platform/TaskScheduler.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace platform {

class Behaviour;
class Node;
class TweenEngine;
class EventSystem;
class LayoutSystem;
class Random;

// Services the backend provides; any may be null in a test engine.
class HttpClient;
class PreferenceStore;
class CredentialStore;
class AudioDevice;
class Host;
class RoomService;
class Clipboard;

struct Services {
    HttpClient* http = nullptr;
    PreferenceStore* prefs = nullptr;
    AudioDevice* audio = nullptr;
    Host* host = nullptr;
    RoomService* rooms = nullptr;
    Clipboard* clipboard = nullptr;
};

struct FrameTime {
    double time = 0;              // game time since start
    double unscaledTime = 0;
    double fixedTime = 0;
    float deltaTime = 0;          // real frame time * timeScale
    float unscaledDeltaTime = 0;
    float timeScale = 1;
    uint64_t frameCount = 0;
    static constexpr float fixedDeltaTime = 0.02f;
};

class Engine {
public:
    using SceneBuilder = std::function<void(Engine&)>;

    explicit Engine(Vec2 referenceSize = {1920, 1080});
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;
    ~Engine();

    // One frame of realDeltaSeconds of wall-clock time.
    void Frame(double realDeltaSeconds);

    // Clock.
    const FrameTime& Time() const { return time_; }
    float DeltaTime() const { return time_.deltaTime; }
    float TimeScale() const { return time_.timeScale; }
    void SetTimeScale(float scale) { time_.timeScale = scale < 0 ? 0 : scale; }

    // Tree.
    Vec2 ReferenceSize() const { return referenceSize_; }
    Node* CreateRoot(std::string name);
    int RootCount() const;
    Node* GetRoot(int index) const;
    // "Root/Child/Grandchild"; the first name is a root's.
    Node* Find(std::string_view path) const;
    // Builds a subtree with lifecycle calls held back, so every component of
    // it is fully wired before the first Awake; then activates it.
    template <class F>
    auto Build(F&& builder) {
        BeginBuild();
        if constexpr (std::is_void_v<decltype(builder())>) {
            builder();
            EndBuild();
        } else {
            auto result = builder();
            EndBuild();
            return result;
        }
    }
    void Destroy(Node* node);
    void Destroy(Behaviour* component);
    // Runs OnDisable/OnDestroy and removes the node at once. For shutdown and
    // scene changes; game code uses Destroy.
    void DestroyImmediate(Node* node);
    void DontDestroyOnLoad(Node* node);

    // Scenes.
    void RegisterScene(std::string name, SceneBuilder builder);
    void LoadScene(std::string name);
    const std::string& ActiveScene() const { return activeScene_; }
    bool HasScene(std::string_view name) const;

    // Systems.
    TaskScheduler& Tasks() { return tasks_; }
    ScheduledCalls& Calls() { return calls_; }
    TweenEngine& Tweens() { return *tweens_; }
    EventSystem& Events() { return *events_; }
    LayoutSystem& Layout() { return *layout_; }
    Random& Rng() { return *random_; }

    Services& services() { return services_; }
    // Called at the start of every task phase (the HTTP client and room
    // service deliver completions here).
    void AddPump(std::function<void()> pump) { pumps_.push_back(std::move(pump)); }
    // Called in the draw phase of every frame.
    void SetDrawHook(std::function<void()> draw) { draw_ = std::move(draw); }

    // Lifecycle plumbing used by Node and Behaviour.
    // Brings every component below node in line with its node's activity and
    // its enabled flag: Awake, OnEnable and OnDisable as needed.
    void Reconcile(Node& node);
    bool Building() const { return buildDepth_ > 0; }
    Node& World() { return *world_; }

private:
    void BeginBuild();
    void EndBuild();
    void EnableComponent(Behaviour& b);
    void DisableComponent(Behaviour& b);
    void RunUpdates(bool fixed);
    void EndOfFrame();
    void DestroyNow(Node& node);
    void DestroyComponentNow(Behaviour& component);
    void Unregister(Behaviour& b);

    Vec2 referenceSize_;
    FrameTime time_;
    double fixedAccumulator_ = 0;
    std::unique_ptr<Node> world_;
    std::vector<Behaviour*> updateList_;
    size_t updateHoles_ = 0;
    std::vector<Handle<Node>> destroyQueue_;
    std::vector<Handle<Behaviour>> destroyComponentQueue_;
    std::vector<Handle<Node>> scratchNodes_;
    std::vector<Handle<Behaviour>> scratchComponents_;
    int buildDepth_ = 0;
    std::map<std::string, SceneBuilder, std::less<>> scenes_;
    std::string pendingScene_;
    bool scenePending_ = false;
    std::string activeScene_;
    Services services_;
    std::vector<std::function<void()>> pumps_;
    std::function<void()> draw_;
    TaskScheduler tasks_;
    ScheduledCalls calls_;
    std::unique_ptr<TweenEngine> tweens_;
    std::unique_ptr<EventSystem> events_;
    std::unique_ptr<LayoutSystem> layout_;
    std::unique_ptr<Random> random_;
};

} // namespace platform
