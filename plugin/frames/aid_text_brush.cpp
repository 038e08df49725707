/*
 * Copies the text of one picked source onto any number of picked targets. App_CmdTextBrush takes
 * the first selected entity whose text has characters other than blanks. It makes a one-line form
 * of that text for single-line targets and keeps the original for MText and multiline attributes.
 * It then shows a badge and keeps asking for targets, either replacing their text or, with Tab
 * held, appending to it. Block references are read and written through their attributes under the
 * cursor, and the cursor is read from a fresh input event for each reference. writeTarget chooses
 * a setter by entity type, and the setters share writeSingle and writeMulti for the
 * replace-or-append rule.
 */
#include "frames/aid_text_brush.h"

#include "frames/title_fields.h"

#include "core/app_services.h"
#include "core/cad_helper.h"
#include "core/reactors.h"
#include "core/scope_guards.h"
#include "core/txt_helpers.h"
#include "core/ucs_context.h"

#include "cad/command_line.h"
#include "cad/editor.h"
#include "ui/messages.h"
#include "ui/wnd.h"

#include <memory>
#include <vector>

namespace {

// The cursor point (UCS) from the next input event, read with tracking on.
cad::Point3d cursorPoint() {
    int type = 0;
    cad::Point3d p;
    // With tracking on, grRead returns the point of the next input event; the event type is
    // ignored.
    cad::editor().grRead(true, type, p);
    return p;
}

// Shown and under the point.
bool underCursor(const cad::Attribute* attribute, const cad::Point3d& point) {
    // Hidden attributes never match. The attribute's extents, taken in UCS, are tested against the
    // point.
    if (!Frame_IsEntityShown(attribute)) return false;
    cad::Extents3d ext;
    App_UcsContext.GetAttributeExtents(attribute, ext);
    return Frame_PointInBox(point, ext);
}

// The text, or the text and then the addition behind a blank.
void writeSingle(std::wstring& text, const std::wstring& flat, bool append) {
    if (!append) {
        text = flat;
        return;
    }
    // For example, "abc" + "def" gives "abc def", while "abc " gets no second blank.
    Aid_AddBlankIfNeeded(text);
    text += flat;
}

void writeMulti(std::wstring& contents, const std::wstring& multiline, bool append) {
    if (!append) {
        contents = multiline;
        return;
    }
    // A paragraph break \P goes between the old and new contents, unless the old contents are
    // empty or already end in a newline or \P.
    Aid_AddParagraphIfNeeded(contents);
    contents += multiline;
}

// The text of a picked source entity, before the test for blanks.
std::wstring sourceTextOf(const cad::Entity* entity) {
    // An attribute definition gives its tag and a reference gives its attribute under the cursor.
    // Other kinds go through GetEntityTextEx, with MText formatting stripped for the multiline
    // kinds; Cad_TextNone gives an empty text, which the caller skips.
    if (auto* definition = dynamic_cast<const cad::AttributeDefinition*>(entity)) return definition->tag();
    if (auto* reference = dynamic_cast<const cad::BlockReference*>(entity))
        return Aid_AttributeTextUnderCursor(reference);
    std::wstring text, raw;
    const int kind = Cad_Helper::GetEntityTextEx(entity, text, raw);
    if (kind == Cad_TextMulti || kind == Cad_TextTchMulti) Txt_StripMTextFormat(text);
    return kind == Cad_TextNone ? std::wstring() : text;
}

// Switches the cursor badge on for its life.
class BadgeShown {
public:
    explicit BadgeShown(const std::wstring& text) {
        App_BadgeText = text;
        App_BadgeOn = true;
    }
    // The flag goes off on every way out of the scope; the badge text is left as it was set.
    ~BadgeShown() { App_BadgeOn = false; }
    BadgeShown(const BadgeShown&) = delete;
    BadgeShown& operator=(const BadgeShown&) = delete;
};

void writeTarget(cad::ObjectId id, const std::wstring& multiline, const std::wstring& flat, bool append) {
    // An entity that cannot be opened for write is skipped. The types are tried in order
    // (definition, reference, Text, MText), and any other kind is left unchanged.
    cad::ObjectPtr<cad::Entity> entity(id, cad::OpenMode::forWrite);
    if (!entity) return;
    cad::Entity* e = entity.get();
    if (auto* definition = dynamic_cast<cad::AttributeDefinition*>(e))
        Aid_SetAttDefTag(definition, flat, append);
    else if (auto* reference = dynamic_cast<cad::BlockReference*>(e))
        Aid_SetAttributeUnderCursor(reference, multiline, flat, append);
    else if (auto* text = dynamic_cast<cad::Text*>(e))
        Aid_SetTextString(text, flat, append);
    else if (auto* mtext = dynamic_cast<cad::MText*>(e))
        Aid_SetMTextContents(mtext, multiline, append);
}

} // namespace

std::wstring Aid_FlatText(const std::wstring& source) {
    std::wstring flat = source;
    // Each literal backslash-P paragraph code and each newline becomes a blank before the blanks
    // are trimmed.
    Txt_ReplaceAll(flat, L"\\P", L" ");
    Txt_ReplaceAll(flat, L"\n", L" ");
    Txt_TrimBlanks(flat);
    return flat;
}

std::wstring Aid_BadgeTextOf(const std::wstring& flat) {
    // For example, "ABCDEF" becomes "ABCD...", while "ABCD" is kept as it is.
    return flat.size() > 4 ? flat.substr(0, 4) + L"..." : flat;
}

void Aid_AddBlankIfNeeded(std::wstring& text) {
    if (!text.empty() && text.back() != L' ') text += L' ';
}

void Aid_AddParagraphIfNeeded(std::wstring& contents) {
    if (contents.empty() || contents.back() == L'\n') return;
    // Checks whether the last two characters are the paragraph code.
    if (contents.size() >= 2 && contents.compare(contents.size() - 2, 2, L"\\P") == 0) return;
    contents += L"\\P";
}

std::wstring Aid_AttributeTextUnderCursor(const cad::BlockReference* reference) {
    if (!reference) return {};
    const cad::Point3d point = cursorPoint();
    for (cad::ObjectId id : reference->attributeIds()) {
        cad::ObjectPtr<cad::Attribute> attribute(id, cad::OpenMode::forRead);
        if (!attribute || !underCursor(attribute.get(), point)) continue;
        std::wstring text;
        if (const cad::MText* mtext = attribute->getMTextAttribute()) {
            text = mtext->contents();
            Txt_StripMTextFormat(text);
        } else {
            text = attribute->textString();
        }
        // Only the first attribute under the cursor with a non-empty text is returned; an empty
        // one does not stop the search.
        if (!text.empty()) return text;
    }
    return {};
}

void Aid_SetAttributeUnderCursor(cad::BlockReference* reference, const std::wstring& multiline,
                                 const std::wstring& flat, bool append) {
    if (!reference) return;
    const cad::Point3d point = cursorPoint();
    for (cad::ObjectId id : reference->attributeIds()) {
        cad::ObjectPtr<cad::Attribute> attribute(id, cad::OpenMode::forWrite);
        // Unlike the read, every attribute under the cursor is written, not only the first.
        if (!attribute || !underCursor(attribute.get(), point)) continue;
        if (const cad::MText* current = attribute->getMTextAttribute()) {
            // The MText attribute is cloned, edited and handed to setMTextAttribute; the clone is
            // deleted when the scope ends.
            std::unique_ptr<cad::MText> mtext(static_cast<cad::MText*>(current->clone()));
            std::wstring contents = mtext->contents();
            writeMulti(contents, multiline, append);
            mtext->setContents(contents);
            attribute->setMTextAttribute(mtext.get());
        } else {
            std::wstring text = attribute->textString();
            writeSingle(text, flat, append);
            attribute->setTextString(text);
        }
    }
}

void Aid_SetMTextContents(cad::MText* mtext, const std::wstring& multiline, bool append) {
    if (!mtext) return;
    std::wstring contents = mtext->contents();
    writeMulti(contents, multiline, append);
    mtext->setContents(contents);
}

void Aid_SetAttDefTag(cad::AttributeDefinition* definition, const std::wstring& flat, bool append) {
    if (!definition) return;
    std::wstring tag = definition->tag();
    writeSingle(tag, flat, append);
    definition->setTag(tag);
}

void Aid_SetTextString(cad::Text* text, const std::wstring& flat, bool append) {
    if (!text) return;
    std::wstring value = text->textString();
    writeSingle(value, flat, append);
    text->setTextString(value);
}

void App_CmdTextBrush() {
    Cmd_Prologue prologue;
    prologue.SaveCmdEcho();
    Cad_RestoreCmdEcho echo(prologue);
    App_UcsContext.Prepare(false);
    App_CadHelper.RememberHiddenLayers();

    std::vector<cad::ObjectId> ids;
    // The source filter also takes TCH_TEXT and TCH_MTEXT, which the target filter leaves out.
    if (!Cad_Helper::SelectWithPromptTypes(L"\n选择源字符：", L"Text,MText,ATTDEF,insert,TCH_TEXT,TCH_MTEXT",
                                           ids, false, true))
        return;
    std::wstring source;
    bool found = false;
    for (cad::ObjectId id : ids) {
        cad::ObjectPtr<cad::Entity> entity(id, cad::OpenMode::forRead);
        if (!entity) continue;
        std::wstring text = sourceTextOf(entity.get());
        std::wstring letters = text;
        Txt_RemoveBlanks(letters);
        // Texts made only of blanks are skipped. The kept source still holds its blanks.
        if (letters.empty()) continue;
        source = text;
        found = true;
        break;
    }
    if (!found) {
        // With no usable source, the message is printed and the command ends before any target is
        // asked for.
        cad::printMessage(L"\n未选择到源字符！！！");
        return;
    }

    const std::wstring flat = Aid_FlatText(source);
    // The badge stays on through the whole target loop and goes off when the function returns.
    BadgeShown badge(Aid_BadgeTextOf(flat));
    for (;;) {
        if (!Cad_Helper::SelectWithPromptTypes(L"\n选择目标字符：( 按住Tab键-->内容加至尾部 )",
                                               L"Text,MText,ATTDEF,insert", ids, false, true))
            break;
        // Tab is read once each selection has finished, so one state applies to the whole batch.
        const bool append = ui::isKeyDown(ui::VK_TAB);
        // Multiline targets receive the original source and single-line ones the flattened form.
        for (cad::ObjectId id : ids) writeTarget(id, source, flat, append);
    }
}

namespace {

const bool kLinked = [] {
    App_LinkedServicesInstance().CmdTextBrush = App_CmdTextBrush;
    return true;
}();

} // namespace
