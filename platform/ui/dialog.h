#pragma once
// Dialogs: the class library's dialog with its data exchange, the host's dialog
// classes (editor commands, tab dialogs with child pages) and popup choosers.
//
// A modal dialog (DoModal) is built from its template in the current resource module,
// initialised (WM_INITDIALOG -> OnInitDialog, whose default runs the data exchange
// into the controls), shown and handed to the scripted user (ui/user.h), who acts on
// it as a person would. When the user is done and the dialog has not ended, it ends
// as Esc would end it (IDCANCEL -> OnCancel), and that is written to the transcript.
// DoModal returns the end code, or -1 when the template is missing.
//
// A modeless dialog (create) is built hidden unless its template says visible; it
// lives until destroyWindow. EndDialog on a modeless dialog hides it.
//
// Keys inside a dialog (after PreTranslateMessage of the focused control and its
// parents): Enter presses the default push button (IDOK when none), Esc sends
// IDCANCEL, Tab moves the focus to the next tab stop, Space on a button clicks it.

#include "ui/controls.h"
#include "ui/resources.h"
#include "ui/wnd.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ui {

class Dialog;

// The data exchange of one UpdateData run. A failed field records the failure; every
// later exchange call of the same run does nothing, and UpdateData returns false.
class DataExchange {
public:
    DataExchange(Dialog* dialog, bool saveAndValidate);
    bool saveAndValidate() const { return save_; }
    Dialog* dialog() const { return dialog_; }
    // The control with the id (remembered as the one a failure puts the focus on).
    Wnd* prepareCtrl(int id);
    Wnd* prepareEditCtrl(int id);
    // Marks the run failed: the focus goes to the last prepared control (its whole text
    // selected when it is an edit).
    void fail();
    bool failed() const { return failed_; }

private:
    Dialog* dialog_;
    bool save_;
    bool failed_ = false;
    int lastId_ = 0;
    bool lastEdit_ = false;
};

// The class library's standard refusal messages of the data exchange (caption: appName(),
// exclamation icon).
extern const wchar_t* const msgParseInt;
extern const wchar_t* const msgParseUInt;
extern const wchar_t* const msgParseReal;

// Numbers: leading and trailing blanks are allowed, nothing else around the number.
// An int or unsigned int out of its type's range, or a text that is not a number, shows
// the standard message and fails the run (the dialog stays open).
void ddxText(DataExchange* dx, int id, int& value);
void ddxText(DataExchange* dx, int id, unsigned& value);
void ddxText(DataExchange* dx, int id, double& value);
void ddxText(DataExchange* dx, int id, std::wstring& value);
void ddxCheck(DataExchange* dx, int id, int& value);
// Radio group starting at id (up to the next control with WS_GROUP); -1 = none checked.
void ddxRadio(DataExchange* dx, int id, int& value);
void ddxCBIndex(DataExchange* dx, int id, int& index);
void ddxCBString(DataExchange* dx, int id, std::wstring& text);
void ddxLBIndex(DataExchange* dx, int id, int& index);
void ddxSlider(DataExchange* dx, int id, int& pos);
void ddxDateTime(DataExchange* dx, int id, SystemTime& value);
// Binds a control object to the dialog's control with the id (subclassing it) the first
// time; later runs do nothing.
void ddxControl(DataExchange* dx, int id, Wnd& control);

class Dialog : public Wnd {
public:
    Dialog() = default;
    explicit Dialog(int templateId, Wnd* parent = nullptr);
    ~Dialog() override;

    void setTemplate(int templateId, Wnd* parent = nullptr);
    int templateId() const { return templateId_; }

    virtual std::intptr_t DoModal();
    // Modeless creation from a template.
    bool create(int templateId, Wnd* parent = nullptr);
    bool create() { return create(templateId_, parent_); }
    void EndDialog(int result);
    bool isModal() const { return modal_; }
    bool hasEnded() const { return ended_; }
    int endCode() const { return endCode_; }

    // Overridables.
    virtual bool OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();
    virtual void DoDataExchange(DataExchange* dx);
    bool PreTranslateMessage(Msg* msg) override;
    bool OnCommand(WParam wp, LParam lp) override;
    LResult DefWindowProc(unsigned msg, WParam wp, LParam lp) override;

    // Runs the data exchange: true = controls into members (validating), false = members
    // into controls. Returns false when a field was refused.
    bool UpdateData(bool saveAndValidate = true);

    // Focus and buttons.
    void gotoDlgCtrl(Wnd* ctl);
    void nextDlgCtrl();
    void checkDlgButton(int id, int state);
    int isDlgButtonChecked(int id) const;
    void checkRadioButton(int first, int last, int check);
    int getCheckedRadioButton(int first, int last) const;
    int getDlgItemInt(int id, bool* translated = nullptr, bool isSigned = true) const;
    void setDlgItemInt(int id, int value, bool isSigned = true);
    // The default push button's id (IDOK when none).
    int defaultButtonId() const;

protected:
    friend class DialogAccess;
    bool buildFromTemplate(bool modal);
    void moveFocusToFirst();
    int templateId_ = 0;
    Wnd* parent_ = nullptr;
    bool modal_ = false;
    bool ended_ = false;
    int endCode_ = 0;
    bool initialised_ = false;
};

// The host's dialog class: a dialog that can hand the input over to the drawing editor
// for a while (it hides, the user picks in the drawing, it shows again).
class HostDialog : public Dialog {
public:
    using Dialog::Dialog;
    // Hides the dialog (and its owner chain of dialogs) and enables the host's main window.
    void BeginEditorCommand();
    // Shows the dialog again when restore is set.
    void CompleteEditorCommand(bool restore = true);
    // Ends the editor interaction without showing the dialog again.
    void CancelEditorCommand();
    bool editorCommandActive() const { return editing_; }

private:
    bool editing_ = false;
};

class TabChildDialog;

// The host's tab dialog: a tab control whose tabs show child pages.
class TabMainDialog : public HostDialog {
public:
    using HostDialog::HostDialog;
    // The tab control of the template that carries the pages (call in OnInitDialog).
    bool setTabControl(int tabCtrlId);
    TabCtrl* tabControl() const;
    // Adds a tab and creates its page from the template as a child of this dialog, placed
    // in the tab control's display area; only the active page is visible.
    bool addTab(int index, const std::wstring& name, int pageTemplateId, TabChildDialog* page);
    int getActiveTab() const;
    // Makes a tab active and shows its page (no notifications).
    bool setActiveTab(int index);
    TabChildDialog* page(int index) const;
    int pageCount() const { return static_cast<int>(pages_.size()); }
    bool OnNotify(WParam wp, LParam lp, LResult* result) override;

private:
    void showActivePage();
    int tabCtrlId_ = 0;
    std::vector<TabChildDialog*> pages_;
};

class TabChildDialog : public HostDialog {
public:
    using HostDialog::HostDialog;
    TabMainDialog* mainDialog() const { return main_; }
    // Enter and Esc inside a page act on the main dialog.
    void OnOK() override;
    void OnCancel() override;

private:
    friend class TabMainDialog;
    TabMainDialog* main_ = nullptr;
};

// A dialog that is a popup chooser (a list of entries, one click picks one) implements
// this as well; DoModal then asks the user to choose (ui/user.h) instead of handing over
// the dialog, and calls chooserPick with the answer; without an answer the chooser ends
// as Esc would end it.
class Chooser {
public:
    virtual ~Chooser() = default;
    virtual std::wstring chooserTitle() const = 0;
    virtual std::vector<std::wstring> chooserItems() const = 0;
    virtual int chooserProposed() const { return -1; }
    // Picks entry index as the person's click would.
    virtual void chooserPick(int index) = 0;
};

} // namespace ui
