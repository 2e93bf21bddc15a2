#pragma once

#include <QStringView>
#include <QXmlStreamEntityDeclarations>

namespace tamso {

// How much text the references to the document's own entities in body expand to, entities inside
// entities included, counted without expanding anything; capped just above cap. The reader hands
// a run of references over as one text only after expanding all of it, so this is measured before
// it reads on. References inside comments or CDATA count as well.
qsizetype entityTextOf(const QXmlStreamEntityDeclarations& declarations, QStringView body,
                       qsizetype cap);

} // namespace tamso
