/*
 * Runs the node tree one frame at a time and makes the lifecycle calls of its components.
 * Reconcile compares the state each component should have with what it has been told, and calls
 * Awake, OnEnable or OnDisable for the difference. Enabled components sit in updateList_, where
 * leaving nulls a slot instead of removing it, so a running pass keeps its place. Destroy and
 * LoadScene only record a wish that EndOfFrame carries out. Lifecycle calls may destroy nodes, so
 * the walks hold handles and test them before going on.
 */
#include "platform/Engine.h"

#include "platform/Behaviour.h"
#include "platform/Node.h"
#include "platform/std/Random.h"
#include "platform/tween/TweenEngine.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/LayoutSystem.h"

#include <algorithm>
#include <cassert>

namespace platform {

namespace {
// Fixed steps run for at most this much game time per frame, so a long stall
// does not freeze the next frame in a burst of steps.
constexpr double kMaxFixedTimePerFrame = 1.0 / 3.0;
}

Engine::Engine(Vec2 referenceSize)
    : referenceSize_(referenceSize),
      world_(std::make_unique<Node>(*this, "")),
      tweens_(std::make_unique<TweenEngine>(*this)),
      events_(std::make_unique<EventSystem>(*this)),
      layout_(std::make_unique<LayoutSystem>(*this)),
      random_(std::make_unique<Random>()) {}

Engine::~Engine() {
    // Every task and call belongs to a behaviour, so destroying the tree ends
    // them all before the systems go.
    while (world_->ChildCount() > 0) DestroyNow(*world_->GetChild(world_->ChildCount() - 1));
}

Node* Engine::CreateRoot(std::string name) { return world_->CreateChild(std::move(name)); }

int Engine::RootCount() const { return world_->ChildCount(); }

Node* Engine::GetRoot(int index) const { return world_->GetChild(index); }

Node* Engine::Find(std::string_view path) const { return world_->Find(path); }

void Engine::BeginBuild() { ++buildDepth_; }

void Engine::EndBuild() {
    assert(buildDepth_ > 0);
    // Builds nest, and only the outermost end reconciles. It covers the whole world, because calls
    // to Reconcile made during the build returned without doing anything.
    if (--buildDepth_ == 0) Reconcile(*world_);
}

void Engine::Reconcile(Node& top) {
    if (buildDepth_ > 0) return;
    // Walk a snapshot: lifecycle calls may create, move or destroy nodes.
    std::vector<Handle<Node>> nodes;
    std::vector<Node*> stack{&top};
    while (!stack.empty()) {
        Node* n = stack.back();
        stack.pop_back();
        nodes.emplace_back(n);
        // Children are pushed last to first, so the first child is popped first and a parent is
        // handled before its children.
        for (auto it = n->children_.rbegin(); it != n->children_.rend(); ++it) stack.push_back(it->get());
    }
    std::vector<Handle<Behaviour>> components;
    for (const Handle<Node>& handle : nodes) {
        Node* node = handle.Get();
        if (!node) continue;
        components.clear();
        for (const auto& c : node->components_) components.emplace_back(c.get());
        for (const Handle<Behaviour>& ch : components) {
            Behaviour* b = ch.Get();
            if (!b || !handle) continue;
            if (!b->awoken_ && node->ActiveInHierarchy()) {
                b->awoken_ = true;
                b->Awake();
            }
            // Awake may have destroyed this component or its node, so both are tested again. The
            // wanted state is worked out only afterwards, as Awake may also have disabled the
            // component or deactivated the node.
            if (!ch || !handle) continue;
            bool want = b->enabled_ && node->ActiveInHierarchy() && b->awoken_;
            if (want && !b->enableCalled_) EnableComponent(*b);
            else if (!want && b->enableCalled_) DisableComponent(*b);
        }
    }
}

void Engine::EnableComponent(Behaviour& b) {
    // The flag and the update slot are set before OnEnable runs. Code in OnEnable can then pass
    // IsActiveAndEnabled, which the notice board needs to send its request from there.
    b.enableCalled_ = true;
    b.updateSlot_ = static_cast<int>(updateList_.size());
    updateList_.push_back(&b);
    b.OnEnable();
}

void Engine::DisableComponent(Behaviour& b) {
    // Cleared first, so a nested Reconcile set off by OnDisable does not disable the component a
    // second time. Tasks end here, but scheduled calls are left to run on.
    b.enableCalled_ = false;
    Unregister(b);
    tasks_.CancelOwner(&b);
    b.OnDisable();
}

void Engine::Unregister(Behaviour& b) {
    if (b.updateSlot_ >= 0) {
        // Erasing the entry would shift the ones behind it and make their updateSlot_ wrong. The
        // hole is counted and squeezed out in EndOfFrame.
        updateList_[b.updateSlot_] = nullptr;
        b.updateSlot_ = -1;
        ++updateHoles_;
    }
}

void Engine::Destroy(Node* node) {
    // The pending flag keeps a node from being queued twice, and the world node, which holds all
    // roots, cannot be destroyed.
    if (!node || node == world_.get() || node->destroyPending_) return;
    node->destroyPending_ = true;
    destroyQueue_.emplace_back(node);
}

void Engine::Destroy(Behaviour* component) {
    if (!component || component->destroyPending_) return;
    component->destroyPending_ = true;
    destroyComponentQueue_.emplace_back(component);
}

void Engine::DestroyImmediate(Node* node) {
    if (node && node != world_.get()) DestroyNow(*node);
}

void Engine::DestroyNow(Node& node) {
    Handle<Node> handle(&node);
    // Deactivate first so the subtree gets OnDisable, then OnDestroy for every
    // component that was awake.
    if (node.activeSelf_) {
        node.activeSelf_ = false;
        Reconcile(node);
    }
    // An OnDisable handler may already have destroyed this node, in which case nothing is left to
    // do.
    if (!handle) return;
    std::vector<Handle<Behaviour>> awake;
    std::vector<Node*> stack{&node};
    while (!stack.empty()) {
        Node* n = stack.back();
        stack.pop_back();
        n->destroyPending_ = true;
        for (const auto& c : n->components_)
            if (c->awoken_) awake.emplace_back(c.get());
        for (auto it = n->children_.rbegin(); it != n->children_.rend(); ++it) stack.push_back(it->get());
    }
    for (const Handle<Behaviour>& h : awake) {
        // The OnDestroy of one component may free another in the list, whose handle then reads
        // empty and is skipped.
        if (Behaviour* b = h.Get()) {
            tasks_.CancelOwner(b);
            calls_.CancelAll(b);
            b->OnDestroy();
        }
    }
    if (!handle) return;
    // Revoke before freeing so that handles read empty during the teardown.
    stack.assign(1, &node);
    while (!stack.empty()) {
        Node* n = stack.back();
        stack.pop_back();
        for (const auto& c : n->components_) {
            // Repeats the clean-up for the whole subtree: components that were never awake were
            // not in the first round, and an OnDestroy may have started tasks or scheduled calls
            // since.
            Unregister(*c);
            tasks_.CancelOwner(c.get());
            calls_.CancelAll(c.get());
            c->lifetime_.Revoke();
        }
        n->lifetime_.Revoke();
        for (const auto& child : n->children_) stack.push_back(child.get());
    }
    auto& siblings = node.parent_->children_;
    auto it = std::find_if(siblings.begin(), siblings.end(), [&](const auto& c) { return c.get() == &node; });
    if (it != siblings.end()) {
        // Ownership moves out before the erase, so the node is freed at the end of this block,
        // when the sibling list is already consistent.
        std::unique_ptr<Node> doomed = std::move(*it);
        siblings.erase(it);
    }
}

void Engine::DestroyComponentNow(Behaviour& b) {
    Handle<Behaviour> handle(&b);
    // Same order as for a node: OnDisable, then OnDestroy if it was awake, then the handles are
    // revoked and the memory is freed. The handle is tested after each call because either may
    // destroy the component.
    if (b.enableCalled_) DisableComponent(b);
    if (!handle) return;
    tasks_.CancelOwner(&b);
    calls_.CancelAll(&b);
    if (b.awoken_) b.OnDestroy();
    if (!handle) return;
    Unregister(b);
    b.lifetime_.Revoke();
    auto& list = b.node_->components_;
    auto it = std::find_if(list.begin(), list.end(), [&](const auto& c) { return c.get() == &b; });
    if (it != list.end()) {
        std::unique_ptr<Behaviour> doomed = std::move(*it);
        list.erase(it);
    }
}

void Engine::DontDestroyOnLoad(Node* node) {
    if (!node) return;
    Node& root = node->Root();
    // The mark goes on the root because a scene change tests only roots, so the whole tree around
    // the node is kept.
    root.persistent_ = true;
}

void Engine::RegisterScene(std::string name, SceneBuilder builder) { scenes_[std::move(name)] = std::move(builder); }

bool Engine::HasScene(std::string_view name) const { return scenes_.find(name) != scenes_.end(); }

void Engine::LoadScene(std::string name) {
    assert(HasScene(name) && "register the scene before loading it");
    // The change waits for the end of the frame, so the calling component is not freed while its
    // code runs. A second call before then replaces the first.
    pendingScene_ = std::move(name);
    scenePending_ = true;
}

void Engine::RunUpdates(bool fixed) {
    // Behaviours enabled during this pass get their first update next frame.
    const size_t count = updateList_.size();
    for (size_t i = 0; i < count; ++i) {
        Behaviour* b = updateList_[i];
        if (!b || !b->enableCalled_) continue;
        if (!b->started_) {
            // Start runs only in the normal update pass, so a component gets no fixed step before
            // it has started.
            if (fixed) continue;
            b->started_ = true;
            b->Start();
            // Start may have destroyed or disabled the component. If it was disabled and enabled
            // again it has a new slot at the end of the list, and this one is empty.
            if (updateList_[i] != b || !b->enableCalled_) continue;
        }
        if (fixed) b->FixedUpdate();
        else b->Update();
    }
}

void Engine::Frame(double realDeltaSeconds) {
    // A clock that steps backwards counts as no time passed, so game time never shrinks from it.
    if (realDeltaSeconds < 0) realDeltaSeconds = 0;
    time_.frameCount++;
    time_.unscaledDeltaTime = static_cast<float>(realDeltaSeconds);
    time_.deltaTime = static_cast<float>(realDeltaSeconds * time_.timeScale);
    time_.unscaledTime += realDeltaSeconds;
    time_.time += realDeltaSeconds * time_.timeScale;
    // Set before input is processed, so tasks started by a press already see this frame's clock.
    tasks_.SetClock(time_.frameCount, time_.time, time_.unscaledTime);

    events_->ProcessInput();

    // A stall of 2 seconds adds only a third of a second here; the rest is dropped for fixed
    // steps, though time_.time still advances by all of it at normal time scale.
    fixedAccumulator_ += std::min<double>(time_.deltaTime, kMaxFixedTimePerFrame);
    // The small tolerance lets a step run when rounding leaves the accumulator a hair below a full
    // step.
    while (fixedAccumulator_ + 1e-9 >= FrameTime::fixedDeltaTime) {
        fixedAccumulator_ -= FrameTime::fixedDeltaTime;
        time_.fixedTime += FrameTime::fixedDeltaTime;
        RunUpdates(true);
    }

    RunUpdates(false);

    for (auto& pump : pumps_) pump();
    tasks_.RunFrame();

    calls_.RunDue(time_.time);
    tweens_->Advance(time_.deltaTime);
    layout_->Run();
    if (draw_) draw_();

    EndOfFrame();
}

void Engine::EndOfFrame() {
    // Destroying may destroy more (OnDestroy of one object destroying another);
    // keep going until the queues are empty.
    while (!destroyQueue_.empty() || !destroyComponentQueue_.empty()) {
        std::vector<Handle<Behaviour>> components;
        // Swapping empties the queue before the walk, so anything queued by an OnDestroy lands in
        // the member vector and is taken in the next round instead of growing the list being read.
        components.swap(destroyComponentQueue_);
        for (const auto& h : components)
            if (Behaviour* b = h.Get()) DestroyComponentNow(*b);
        std::vector<Handle<Node>> nodes;
        nodes.swap(destroyQueue_);
        for (const auto& h : nodes)
            if (Node* n = h.Get()) DestroyNow(*n);
    }

    if (scenePending_) {
        // Cleared before the teardown, so a LoadScene called from an OnDestroy or from the builder
        // stays pending for the next frame.
        scenePending_ = false;
        std::string name = std::move(pendingScene_);
        // Goes from last to first because DestroyNow removes the root from this list. The null
        // test covers roots that another root's OnDestroy removed.
        for (int i = world_->ChildCount() - 1; i >= 0; --i) {
            Node* root = world_->GetChild(i);
            if (root && !root->persistent_) DestroyNow(*root);
        }
        activeScene_ = name;
        auto it = scenes_.find(name);
        if (it != scenes_.end()) {
            // A copy, so the builder stays valid even if it registers a scene under its own name
            // while running. Awake and OnEnable wait until the scene is complete.
            SceneBuilder builder = it->second;
            Build([&] { builder(*this); });
        }
    }

    // Squeezed only when holes exceed 64 and make up more than half: of 200 entries, 101 holes
    // qualify and 100 do not. Slots move here, which would upset a running update pass, so it is
    // done after all passes.
    if (updateHoles_ > 64 && updateHoles_ * 2 > updateList_.size()) {
        size_t out = 0;
        for (Behaviour* b : updateList_)
            if (b) {
                b->updateSlot_ = static_cast<int>(out);
                updateList_[out++] = b;
            }
        updateList_.resize(out);
        updateHoles_ = 0;
    }
}

} // namespace platform
