#pragma once
// Shared set-up of the tests of entering a frame definition: a drawing with
// the marker classes, the plug-in's resources, the library and configuration
// at their defaults, and a scripted user whose dialogs, choices and message
// boxes the test sets.

#include "frames_support.h"

#include "support/plugin_resources.h"

#include "frames/tk_library.h"

#include "core/config.h"
#include "core/reactors.h"
#include "core/ucs_context.h"

#include "cad/block_reference.h"
#include "cad/command_line.h"
#include "cad/dictionary.h"
#include "cad/resbuf.h"

#include "ui/user.h"

#include <algorithm>
#include <deque>
#include <functional>
#include <optional>

namespace framestest {

class EntryUser : public ui::User {
public:
    // Acts on the next dialog shown; each is used once, in order.
    std::deque<std::function<void(ui::DialogAccess&)>> dialogs;
    // The texts of the entries to choose in the next choosers, in order.
    std::deque<std::wstring> choices;
    std::vector<ui::MessageBoxRequest> boxes;
    std::vector<ui::ChooserRequest> choosers;

    void dialog(ui::DialogAccess& dlg) override {
        if (dialogs.empty()) return;
        auto act = std::move(dialogs.front());
        dialogs.pop_front();
        act(dlg);
    }
    std::optional<int> messageBox(const ui::MessageBoxRequest& box) override {
        boxes.push_back(box);
        return std::nullopt;
    }
    std::optional<int> choose(const ui::ChooserRequest& request) override {
        choosers.push_back(request);
        if (choices.empty()) return std::nullopt;
        const std::wstring text = choices.front();
        choices.pop_front();
        const auto at = std::find(request.items.begin(), request.items.end(), text);
        if (at == request.items.end()) return std::nullopt;
        return static_cast<int>(at - request.items.begin());
    }
    std::vector<std::wstring> boxTexts() const {
        std::vector<std::wstring> texts;
        for (const auto& box : boxes) texts.push_back(box.text);
        return texts;
    }
};

class EntryTest : public FramesTest {
protected:
    void SetUp() override {
        FramesTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(testsupport::attachPluginResources());
        user_ = std::make_shared<EntryUser>();
        ui::setUser(user_);
        ::ZUzuz_Config = decltype(::ZUzuz_Config)();
        ::TK_Library = Library();
        App_UcsContext.Reset();
        App_WatchMarkerErase = true;
        cad::clearCommandLineText();
    }
    void TearDown() override {
        ::TK_Library = Library();
        ui::setUser(nullptr);
        testsupport::detachPluginResources();
        FramesTest::TearDown();
    }
    using Library = class TK_Library;

    // A block whose only entity is the rectangle (0, 0) - (w, h).
    ObjectId frameBlock(const std::wstring& name, double w = 841, double h = 594) {
        const ObjectId id = block(name);
        addRect(0, 0, w, h, id);
        return id;
    }
    // A reference of the block at the point with the X scale (Y and Z the
    // same size).
    ObjectId insert(ObjectId blockId, Point3d at, double xScale) {
        auto* ref = new cad::BlockReference(at, blockId);
        const double s = std::fabs(xScale);
        ref->setScaleFactors({xScale, s, s});
        return add(ref);
    }
    // An anonymous block that shows a variant of the dynamic block `dynamic`.
    ObjectId dynamicVariant(ObjectId dynamic, double w, double h) {
        {
            ObjectPtr<cad::BlockTableRecord> def(dynamic, OpenMode::forWrite);
            EXPECT_EQ(def->createExtensionDictionary(), cad::Status::ok);
            ObjectPtr<cad::Dictionary> ext(def->extensionDictionary(), OpenMode::forWrite);
            ObjectId entry;
            EXPECT_EQ(ext->setAt(L"ACAD_ENHANCEDBLOCK", new cad::Xrecord, entry), cad::Status::ok);
        }
        const ObjectId variant = frameBlock(L"*U7", w, h);
        ObjectPtr<cad::BlockTableRecord> anon(variant, OpenMode::forWrite);
        cad::ResBufChain xdata(cad::newRbString(1001, L"AcDbBlockRepBTag"));
        xdata->next = cad::newRbInt(1005, static_cast<std::int64_t>(dynamic.handle()));
        EXPECT_EQ(anon->setXData(xdata.get()), cad::Status::ok);
        return variant;
    }

    // What a frame marker of model space shows.
    struct MarkerSeen {
        Point2d MinPoint, MaxPoint;
        int SerialNo = 0;
        int State = 0;
        ObjectId Layer;
    };
    // The frame markers left in model space, in drawing order.
    std::vector<MarkerSeen> markers() const {
        std::vector<MarkerSeen> out;
        for (ObjectId id : modelSpace()) {
            ObjectPtr<Temp_PlotRec> marker(id, OpenMode::forRead);
            if (marker)
                out.push_back(
                    {marker->MinPoint, marker->MaxPoint, marker->SerialNo, marker->State, marker->layerId()});
        }
        return out;
    }

    std::shared_ptr<EntryUser> user_;
};

inline void expectRange(const cad::Extents3d& range, double x0, double y0, double x1, double y1,
                        double tol = 1e-6) {
    EXPECT_NEAR(range.minPoint().x, x0, tol);
    EXPECT_NEAR(range.minPoint().y, y0, tol);
    EXPECT_NEAR(range.maxPoint().x, x1, tol);
    EXPECT_NEAR(range.maxPoint().y, y1, tol);
}

} // namespace framestest
