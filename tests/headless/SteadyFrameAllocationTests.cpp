// Counts heap allocations to check that a steady frame of the layout and
// draw-list passes allocates nothing. This binary replaces the global
// operator new for that; no other suite does. Sanitizer builds keep their own
// allocator, so the check runs in the plain build only.

#include "backend/headless/HeadlessPlatform.h"
#include "platform/Node.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/ContentSizeFitter.h"
#include "platform/ui/DrawList.h"
#include "platform/ui/HorizontalLayoutGroup.h"
#include "platform/ui/LayoutElement.h"
#include "platform/ui/LayoutSystem.h"
#include "platform/ui/RectMask.h"
#include "platform/ui/Text.h"
#include "platform/ui/VerticalLayoutGroup.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
// Constant-initialised, so allocations made while other globals are being constructed already find
// a valid counter. Atomic because operator new may be called from more than one thread; relaxed
// order is enough, as no other data depends on the count.
std::atomic<long> allocations{0};
}

#ifndef CLIENT_SANITIZE
// The library's default array and nothrow forms forward to this one, so those allocations are
// counted too.
__attribute__((noinline)) void* operator new(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, while operator new must hand out a non-null pointer, so a request
    // for 0 bytes asks for 1.
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
// Memory from the operator above comes from malloc and has to go back through free. The compiler
// may pick the plain or the sized form, so both are replaced.
__attribute__((noinline)) void operator delete(void* p) noexcept { std::free(p); }
__attribute__((noinline)) void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#endif

namespace platform {
namespace {

TEST(HeadlessSteadyFrame, LayoutAndDrawListAllocateNothingOnceWarm) {
#ifdef CLIENT_SANITIZE
    // GTEST_SKIP returns from the test here. Without it the counter would stay at 0 in this build
    // and the final check would pass without having measured anything.
    GTEST_SKIP() << "allocations are counted in the plain build";
#endif
    HeadlessPlatform platform;
    Engine& engine = platform.engine();
    engine.Build([&] {
        Node* canvas = engine.CreateRoot("Canvas");
        canvas->StretchToParent();
        canvas->AddComponent<Canvas>();
        Node* list = canvas->CreateChild("List");
        list->AddComponent<VerticalLayoutGroup>()->spacing = 4;
        auto* fit = list->AddComponent<ContentSizeFitter>();
        fit->verticalFit = ContentSizeFitter::FitMode::PreferredSize;
        list->AddComponent<RectMask>();
        list->AddComponent<CanvasGroup>()->alpha = 0.9f;
        for (int r = 0; r < 20; ++r) {
            Node* row = list->CreateChild("Row");
            row->AddComponent<Image>();
            auto* group = row->AddComponent<HorizontalLayoutGroup>();
            group->childControlWidth = true;
            auto* rowFit = row->AddComponent<ContentSizeFitter>();
            rowFit->horizontalFit = ContentSizeFitter::FitMode::PreferredSize;
            for (int c = 0; c < 5; ++c) {
                Node* cell = row->CreateChild("Cell");
                auto* text = cell->AddComponent<Text>();
                text->text = "cell text " + std::to_string(c);
                // Cells 0, 2 and 4 size their text automatically and cells 1 and 3 do not, so both
                // text paths are measured.
                text->autoSize = c % 2 == 0;
                cell->AddComponent<LayoutElement>()->minWidth = 10;
            }
            Node* button = row->CreateChild("Button");
            button->AddComponent<Image>();
            button->AddComponent<Button>()->interactable = r % 3 != 0;
        }
    });
    DrawList list;
    // The warm-up frames let buffers and caches grow to their working size. The same list is
    // filled again in the measured loop, so storage it has gained can be reused.
    for (int i = 0; i < 3; ++i) {
        platform.Frame();
        CollectDrawList(engine, list);
    }
    // Guards against an empty scene passing: a row has its own image, five texts and a button
    // image, which makes 7 graphics, or 140 for 20 rows.
    ASSERT_GT(list.Items().size(), 100u);

    long before = allocations.load();
    for (int i = 0; i < 10; ++i) {
        // Runs the layout pass directly instead of platform.Frame(), so allocations by other work
        // of a frame do not enter the count.
        engine.Layout().Run();
        CollectDrawList(engine, list);
    }
    EXPECT_EQ(allocations.load() - before, 0);
}

} // namespace
} // namespace platform
