// The settings of the put-frame command: the folder of frame-template
// drawings with a preview of the selected template, adding a template from
// picked graphics, redefining, renaming and deleting templates, choosing
// another folder, and the placement mode. Template files are written,
// renamed and deleted at once; the folder and the placement reach the
// configuration when the dialog closes (by its button or by Esc alike).
#pragma once

#include "frames/frame_templates.h"

#include "core/listctrl_rodozazad.h"
#include "core/ui_buttons.h"

#include "cad/geometry.h"
#include "cad/object_id.h"
#include "ui/controls.h"
#include "ui/dialog.h"
#include "ui/gdi.h"

#include <cstdint>
#include <string>
#include <vector>

class Dlg_Put_TK_Setting : public ui::HostDialog {
public:
    static constexpr int IDD = 832;
    static constexpr int IDC_LIST = 1164;
    static constexpr int IDC_ADD = 897;
    static constexpr int IDC_FOLDER = 877;
    static constexpr int IDC_PLACE_CORNERS = 928;
    static constexpr int IDC_PLACE_SELECTION = 929;
    static constexpr int IDC_PREVIEW = 215;

    explicit Dlg_Put_TK_Setting(ui::Wnd* parent = nullptr);
    ~Dlg_Put_TK_Setting() override;

    Pic_Button m_Close;
    Pic_Button m_Add;
    ListCtrl_RodozAzad m_List;
    Frame_TemplateList Templates;
    std::wstring Folder;
    int Placement = 0; // 0 by two corner points, 1 around selected graphics
    ui::ToolTipCtrl m_ToolTip;
    bool Ui_FolderLinkHovered = false;

    void DoDataExchange(ui::DataExchange* dx) override;
    bool PreTranslateMessage(ui::Msg* msg) override;
    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

    // Lists the folder's templates into the list, one numbered row each, and
    // selects the first row.
    void FillList();
    void OnAddTemplate();
    void OnListClick(ui::NotifyHeader* header);
    void OnListDoubleClick(ui::NotifyHeader* header);
    void OnRenameTemplate(int row);
    void OnDeleteTemplate(int row);
    void OnRedefineTemplate(int row);
    void OnMouseMove(ui::Point p);
    void OnFolderClick(ui::Point p);
    void OnPaint();

    // The segments of the selected template's model space as the preview
    // draws them; false when it cannot be read. Kept until the selection or
    // the file changes.
    bool PreviewSegments(const Single_Dwg& record, const std::vector<cad::Point2d>*& starts,
                         const std::vector<cad::Point2d>*& ends);

private:
    // The data exchange before a row is acted on (back into the controls
    // when it fails).
    bool ExchangeForRow();
    bool InFolderText(ui::Point p) const;
    // Asks for a selection while the dialog is hidden.
    bool PickInDrawing(const std::wstring& prompt, std::vector<cad::ObjectId>& ids);
    void StoreAndClose(int result);
    void InvalidatePreview();
    void RenumberRows(int from);

    struct PreviewCache {
        bool Valid = false;
        bool Readable = false;
        std::wstring Path;
        std::int64_t Time = 0;
        std::uint64_t Size = 0;
        std::vector<cad::Point2d> Starts, Ends;
    } m_Preview;
    ui::Font m_BoldFont;
};
