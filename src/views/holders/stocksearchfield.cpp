#include "views/holders/stocksearchfield.h"

#include "data/referencetables.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QStringListModel>

namespace tamso {

StockSearchField::StockSearchField(const ReferenceTables& tables, QWidget* parent)
    : QLineEdit(parent)
    , m_tables(tables)
    , m_completer(new QCompleter(this))
    , m_completions(new QStringListModel(this)) {
    setObjectName(QStringLiteral("stockSearchField"));
    setPlaceholderText(QStringLiteral("代码/名称/拼音首字母"));
    setClearButtonEnabled(true);
    setFocusPolicy(Qt::StrongFocus);
    // The list is the index's answer already: the completer shows it as it is.
    m_completer->setModel(m_completions);
    m_completer->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
    m_completer->setCaseSensitivity(Qt::CaseInsensitive);
    m_completer->setMaxVisibleItems(12);
    m_completer->setWidget(this);
    m_completer->popup()->setObjectName(QStringLiteral("stockCompletions"));
    connect(this, &QLineEdit::textEdited, this, &StockSearchField::complete);
    connect(m_completer, qOverload<const QString&>(&QCompleter::activated), this,
            [this](const QString& text) {
                setText(text);
                chooseText(text);
            });
    connect(this, &QLineEdit::returnPressed, this, [this] {
        // The completer hands the field the Enter that picks a line from its list first; the
        // line it then reports is the choice.
        const QAbstractItemView* list = m_completer->popup();
        if (list->isVisible() && list->currentIndex().isValid())
            return;
        choose();
    });
}

const StockSearchIndex& StockSearchField::index() {
    if (m_indexedCount != m_tables.codes.recordCount()) {
        m_index = StockSearchIndex(m_tables);
        m_indexedCount = m_tables.codes.recordCount();
    }
    return m_index;
}

void StockSearchField::complete(const QString& typed) {
    QStringList lines;
    for (const qint32 codeId : index().find(typed, kCompletionLimit))
        lines.append(index().completionText(codeId));
    m_completions->setStringList(lines);
    if (lines.isEmpty()) {
        m_completer->popup()->hide();
        return;
    }
    m_completer->setCompletionPrefix(QString());
    m_completer->complete();
    // No line is picked until the user moves into the list: Enter takes the best match.
    m_completer->popup()->setCurrentIndex(QModelIndex());
}

void StockSearchField::choose() {
    chooseText(text());
}

void StockSearchField::chooseText(const QString& text) {
    if (text.trimmed().isEmpty())
        return;
    m_completer->popup()->hide();
    const qint32 codeId = index().resolve(text);
    if (codeId < 0) {
        showMessage(
            m_messageSink, window(),
            QStringLiteral("没有找到股票“%1”：请输入代码、名称或拼音首字母").arg(text.trimmed()),
            MessageIcon::Information);
        selectAll();
        return;
    }
    setText(index().completionText(codeId));
    selectAll();
    emit stockChosen(codeId);
}

} // namespace tamso

#include "moc_stocksearchfield.cpp"
