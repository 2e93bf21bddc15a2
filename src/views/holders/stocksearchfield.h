#pragma once

#include "grid/messagebox.h"
#include "views/holders/stocksearch.h"

#include <QLineEdit>

class QCompleter;
class QStringListModel;

namespace tamso {

struct ReferenceTables;

// 查股票: a search field for any stock of the code table. Typing lists the matching stocks
// (StockSearchIndex) below it; Enter, or choosing one from the list, emits stockChosen with the
// stock. Text that names no stock says so ("没有找到股票“...”") through the message sink.
// The index is built from the tables on first use, and again when their stock count changes
// (new data loaded).
class StockSearchField : public QLineEdit {
    Q_OBJECT
public:
    explicit StockSearchField(const ReferenceTables& tables, QWidget* parent = nullptr);

    void setMessageSink(MessageSink sink) { m_messageSink = std::move(sink); }
    QCompleter* stockCompleter() const { return m_completer; }
    const StockSearchIndex& index();

    // Opens the stock the text names, as Enter does.
    void choose();

    static constexpr int kCompletionLimit = 20;

signals:
    void stockChosen(qint32 codeId);

private:
    void complete(const QString& typed);
    void chooseText(const QString& text);

    const ReferenceTables& m_tables;
    StockSearchIndex m_index;
    int m_indexedCount = -1;
    QCompleter* m_completer;
    QStringListModel* m_completions;
    MessageSink m_messageSink;
};

} // namespace tamso
