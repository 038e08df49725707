#pragma once
// Shared set-up of the tests of frames found by frame definition: the frame
// tests' drawing with an A1 frame block centred at its origin, an empty frame
// library of the test's own (the module's library comes back afterwards), the
// plug-in's resources and a scripted user answering the chooser and message
// boxes.

#include "frames/plot_drawing2.h"
#include "frames/tk_library.h"

#include "core/ucs_context.h"

#include "cad/block_reference.h"
#include "cad/command_line.h"
#include "cad/resbuf.h"
#include "ui/common_dialogs.h"
#include "ui/user.h"

#include "support/plugin_resources.h"

#include "frames_support.h"

#include <memory>
#include <optional>
#include <vector>

namespace framestest {

using cad::Extents3d;
using cad::Vector3d;

// Answers the traversal chooser with a fixed entry (nothing: as Esc) and
// message boxes with their default; keeps what it was shown.
class DefinitionUser : public ui::User {
public:
    std::optional<int> choose(const ui::ChooserRequest& request) override {
        Choosers.push_back(request);
        return Answer;
    }
    std::optional<int> messageBox(const ui::MessageBoxRequest& box) override {
        Boxes.push_back(box);
        return std::nullopt;
    }
    std::optional<int> Answer;
    std::vector<ui::ChooserRequest> Choosers;
    std::vector<ui::MessageBoxRequest> Boxes;
};

inline Extents3d box(double x0, double y0, double x1, double y1) {
    return Extents3d(Point3d(x0, y0, 0), Point3d(x1, y1, 0));
}

// The A1 frame the definitions are made from: 841 x 594 about the origin.
inline const Extents3d kA1Range = box(-420.5, -297, 420.5, 297);

class DefinitionTest : public FramesTest {
protected:
    void SetUp() override {
        FramesTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(testsupport::attachPluginResources());
        user_ = std::make_shared<DefinitionUser>();
        ui::setUser(user_);
        App_UcsContext.Reset();
        saved_ = std::move(::TK_Library.Definitions);
        ::TK_Library.Definitions.clear();
        cad::clearCommandLineText();
        // Every test starts without title-block steps; the ones the plug-in
        // installs come back afterwards.
        installedSteps_ = Frame_TitleBlockStepsInstance();
        Frame_TitleBlockStepsInstance() = Frame_TitleBlockSteps();
    }
    void TearDown() override {
        list_.reset();
        Frame_TitleBlockStepsInstance() = installedSteps_;
        ::TK_Library.Definitions = std::move(saved_);
        App_UcsContext.Reset();
        testsupport::detachPluginResources();
        FramesTest::TearDown();
    }

    // A block holding one closed rectangle about its origin.
    ObjectId frameBlock(const std::wstring& name, double halfWidth = 420.5, double halfHeight = 297) {
        const ObjectId id = block(name);
        addRect(-halfWidth, -halfHeight, halfWidth, halfHeight, id);
        return id;
    }
    // An anonymous block drawn from the dynamic block `dynamic`, as the host
    // makes one for a stretched reference: its extended data names the
    // dynamic definition.
    ObjectId anonymousOf(ObjectId dynamic, const std::wstring& name, double halfWidth, double halfHeight) {
        const ObjectId id = frameBlock(name, halfWidth, halfHeight);
        cad::Handle handle = 0;
        {
            ObjectPtr<cad::BlockTableRecord> def(dynamic, OpenMode::forRead);
            handle = def->handle();
        }
        cad::ResBufChain xdata(cad::newRbString(1001, L"AcDbBlockRepBTag"));
        xdata->next = cad::newRbInt(1070, 1);
        xdata->next->next = cad::newRbInt(1005, std::int64_t(handle));
        ObjectPtr<cad::BlockTableRecord> anon(id, OpenMode::forWrite);
        EXPECT_EQ(anon->setXData(xdata.get()), cad::Status::ok);
        return id;
    }
    ObjectId insert(ObjectId blockId, Point3d at, double scale = 1.0, double rotation = 0.0,
                    ObjectId owner = {}) {
        auto* ref = new cad::BlockReference(at, blockId);
        ref->setScaleFactors(Vector3d(scale, scale, scale));
        ref->setRotation(rotation);
        return add(ref, owner);
    }
    // A definition of the A1 frame block `name` as entered on a reference at
    // scale 1 and rotation 0, added to the library.
    std::shared_ptr<TK_Customization> define(const std::wstring& name) {
        auto def = std::make_shared<TK_Customization>();
        def->BlockName = name;
        def->FrameRange = kA1Range;
        def->Paper = MyPaper(841, 594);
        ::TK_Library.Definitions.push_back(def);
        return def;
    }

    std::shared_ptr<DefinitionUser> user_;
    std::unique_ptr<Plot_List2> list_ = std::make_unique<Plot_List2>();
    std::vector<std::shared_ptr<TK_Customization>> saved_;
    Frame_TitleBlockSteps installedSteps_;
};

} // namespace framestest
