// The spreadsheet exports of the batch dialog by frame definition: its rows'
// papers counted into the statistics, its rows with their output names in the
// file list, read back with openpyxl; and without the spreadsheet program
// only the message, the dialog as it was.

#include "plotrun/batch2_fixture.h"

#include "config/message_recorder.h"
#include "support/xlsx_reader.h"

#include "rodozazad/batch_dialog2.h"

#include "os/path.h"
#include "ui/user.h"
#include "xl/automation.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace plotrun {
namespace {

class Dialog2Exports : public Batch2DialogTest {
protected:
    void SetUp() override {
        Batch2DialogTest::SetUp();
        if (HasFatalFailure()) return;
        xl::reset();
        user = MessageRecorder::install();
        base_ = xl::outstandingReferences();
        // An A3 and two A2 frames at 1:100.
        frame(dlg->Frames, 0, 0, 42000, 29700, {L"S-01[++}A"});
        frame(dlg->Frames, 100000, 0, 59400, 42000, {L"S-02"});
        frame(dlg->Frames, 200000, 0, 59400, 42000, {L"S-03"});
        fill(false);
    }
    void TearDown() override {
        EXPECT_EQ(xl::outstandingReferences(), base_);
        Batch2DialogTest::TearDown();
        ui::setUser(nullptr);
        xl::reset();
    }

    XlsxSheet saved() {
        EXPECT_FALSE(xl::savedWorkbooks().empty());
        if (xl::savedWorkbooks().empty()) return {};
        std::string path;
        EXPECT_EQ(os::toLinux(xl::savedWorkbooks().back(), path), os::Status::ok);
        XlsxSheet sheet = readXlsx(path);
        EXPECT_EQ(sheet.error, "");
        return sheet;
    }
    // Every cell of the list, the frames' names and papers, and the visibility.
    std::vector<std::wstring> dialogState() const {
        std::vector<std::wstring> state;
        for (int r = 0; r < dlg->m_List.getItemCount(); ++r)
            for (int c = 0; c < 10; ++c) state.push_back(dlg->m_List.getItemText(r, c));
        for (const auto& f : dlg->Frames.Frames) {
            state.push_back(f->OutputName);
            state.push_back(f->PaperName);
        }
        state.push_back(dlg->isWindowVisible() ? L"shown" : L"hidden");
        return state;
    }

    std::shared_ptr<MessageRecorder> user;
    long base_ = 0;
};

TEST_F(Dialog2Exports, StatisticsCountTheRowsPapersAndTheFileListNamesTheRowsWithTheJoiner) {
    dlg->ExportPaperStatistics(2);
    EXPECT_TRUE(user->boxes.empty());
    XlsxSheet s = saved();
    EXPECT_EQ(s.title, "纸张统计");
    EXPECT_EQ(s.at("D2").value, "折合成A3");
    // Papers in the order first met, with their row counts.
    EXPECT_EQ(s.at("B4").value, "A3");
    EXPECT_EQ(s.at("C4").value, "1");
    EXPECT_EQ(s.at("B5").value, "A2");
    EXPECT_EQ(s.at("C5").value, "2");
    EXPECT_EQ(s.at("C6").value, "=SUM(C4:C5)");

    Excel_ExportFileList(dlg.get(), dlg->ExportRows());
    s = saved();
    EXPECT_EQ(s.title, "文件清单");
    EXPECT_EQ(s.at("B3").value, "S-01+A");
    EXPECT_EQ(s.at("C3").value, "A3");
    EXPECT_EQ(s.at("D3").value, "1:100");
    EXPECT_EQ(s.at("B5").value, "S-03");
    EXPECT_EQ(s.at("A6").value, "");
}

TEST_F(Dialog2Exports, WithoutTheSpreadsheetProgramOnlyTheMessageIsShownAndTheDialogStaysAsItWas) {
    ::TK_Library.CatalogueColumnTypes = {0};
    ::TK_Library.CatalogueColumnWidths = {900};
    const std::vector<std::wstring> before = dialogState();
    xl::setInstalled(false);
    dlg->ExportPaperStatistics(1);
    Excel_ExportFileList(dlg.get(), dlg->ExportRows());
    Excel_ExportCatalogue(dlg.get(), dlg->ExportRows());
    ASSERT_EQ(user->boxes.size(), 3u);
    for (const auto& box : user->boxes) EXPECT_EQ(box.text, L"未找到 Excel 软件，请先安装 Excel !");
    EXPECT_TRUE(xl::savedWorkbooks().empty());
    EXPECT_EQ(dialogState(), before);
}

} // namespace
} // namespace plotrun
