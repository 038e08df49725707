// The "Standard" text style of the working drawing copied into another drawing.
#include "rodozazad/text_style_copy.h"

#include "cad/document.h"
#include "cad/symbol_tables.h"

// The source style is opened for read before the target for write, so a source that cannot be
// opened leaves the target untouched.
void Plot_CopyStandardTextStyle(cad::Database* target) {
    cad::Database* source = cad::workingDatabase();
    // A null working drawing or target copies nothing.
    if (!source || !target) return;
    const cad::ObjectId sourceId = source->textStyleId(L"Standard");
    const cad::ObjectId targetId = target->textStyleId(L"Standard");
    if (sourceId.isNull() || targetId.isNull()) return;
    cad::ObjectPtr<cad::TextStyleTableRecord> from(sourceId, cad::OpenMode::forRead);
    if (!from) return;
    cad::ObjectPtr<cad::TextStyleTableRecord> to(targetId, cad::OpenMode::forWrite);
    if (!to) return;
    to->setFileName(from->fileName());
    // Each property is copied field by field onto the target's existing record; nothing else of
    // that record changes.
    to->setBigFontFileName(from->bigFontFileName());
    to->setTextSize(from->textSize());
    to->setXScale(from->xScale());
    to->setIsShapeFile(from->isShapeFile());
    to->setIsVertical(from->isVertical());
    to->setObliquingAngle(from->obliquingAngle());
    to->setFlagBits(from->flagBits());
    to->setPriorSize(from->priorSize());
    to->setFont(from->font());
}
