// SPDX-License-Identifier: GPL-3.0-or-later
#include "TextFit.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOption>
#include <QTabBar>
#include <QTableWidget>
#include <QTextDocument>

#include <cmath>

namespace {

QString describe(const QWidget *w)
{
    const QString name = w->objectName().isEmpty() ? QString() : QStringLiteral(" '%1'").arg(w->objectName());
    return QLatin1String(w->metaObject()->className()) + name;
}

void report(QStringList &out, const QWidget *w, const QString &text, int needs, int has, const char *what = "px")
{
    out << QStringLiteral("%1: \"%2\": needs %3 %4, has %5").arg(describe(w), text).arg(needs).arg(what).arg(has);
}

// The text as drawn: a mnemonic's ampersand takes no room.
QString withoutMnemonic(QString text)
{
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return text;
}

int widestLine(const QFontMetrics &fm, const QString &text)
{
    int widest = 0;
    for (const QString &line : text.split(QLatin1Char('\n')))
        widest = std::max(widest, fm.horizontalAdvance(line));
    return widest;
}

// The text wrapped at width as a label or a view lays it out: the metrics'
// fractions are rounded once for the whole text, not line by line.
QSize wrappedSize(const QFont &font, int width, int flags, const QString &text)
{
    const QRectF needed = QFontMetricsF(font).boundingRect(QRectF(0, 0, width, 1e6), flags | Qt::TextWordWrap, text);
    return {int(std::ceil(needed.width() - 0.01)), int(std::ceil(needed.height() - 0.01))};
}

void checkLabel(QLabel *label, QStringList &out)
{
    const QString text = label->text();
    if (text.isEmpty())
        return;
    QRect area = label->contentsRect();
    const int margin = label->margin();
    area.adjust(margin, margin, -margin, -margin);
    if (label->indent() > 0)
        area.adjust(label->indent(), 0, 0, 0);
    const QFontMetrics fm(label->font());
    const bool rich =
        label->textFormat() == Qt::RichText || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text));
    if (rich) {
        QTextDocument document;
        document.setDefaultFont(label->font());
        document.setDocumentMargin(0);
        document.setHtml(text);
        if (label->wordWrap())
            document.setTextWidth(area.width());
        const int width = int(std::ceil(document.idealWidth()));
        const int height = int(std::ceil(document.size().height()));
        if (width > area.width())
            report(out, label, text, width, area.width());
        else if (height > area.height())
            report(out, label, text, height, area.height(), "px high");
        return;
    }
    if (label->wordWrap()) {
        const QSize needed = wrappedSize(label->font(), area.width(), int(label->alignment()), text);
        if (needed.width() > area.width())
            report(out, label, text, needed.width(), area.width());
        else if (needed.height() > area.height())
            report(out, label, text, needed.height(), area.height(), "px high");
        return;
    }
    const int width = widestLine(fm, text);
    const int height = int(text.count(QLatin1Char('\n')) + 1) * fm.lineSpacing() - fm.leading();
    if (width > area.width())
        report(out, label, text, width, area.width());
    else if (height > area.height())
        report(out, label, text, height, area.height(), "px high");
}

void checkButton(QAbstractButton *button, QStringList &out)
{
    const QString text = withoutMnemonic(button->text());
    if (text.isEmpty())
        return;
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    option.icon = button->icon();
    option.iconSize = button->iconSize();
    QStyle::SubElement contents;
    if (qobject_cast<QCheckBox *>(button) != nullptr)
        contents = QStyle::SE_CheckBoxContents;
    else if (qobject_cast<QRadioButton *>(button) != nullptr)
        contents = QStyle::SE_RadioButtonContents;
    else if (qobject_cast<QPushButton *>(button) != nullptr)
        contents = QStyle::SE_PushButtonContents;
    else
        return;
    const QRect area = button->style()->subElementRect(contents, &option, button);
    int room = area.width();
    if (!button->icon().isNull())
        room -= button->iconSize().width() + 4;
    const int needs = widestLine(QFontMetrics(button->font()), text);
    if (needs > room)
        report(out, button, text, needs, room);
}

void checkCombo(QComboBox *combo, QStringList &out)
{
    QStyleOptionComboBox option;
    option.initFrom(combo);
    option.editable = combo->isEditable();
    option.frame = combo->hasFrame();
    option.subControls = QStyle::SC_All;
    const QRect field =
        combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo);
    // The label is drawn a pixel in from each side; an editable box's line edit keeps two.
    const int room = field.width() - (combo->isEditable() ? 4 : 2);
    const QFontMetrics fm(combo->font());
    for (int i = 0; i < combo->count(); ++i) {
        int needs = fm.horizontalAdvance(combo->itemText(i));
        if (!combo->itemIcon(i).isNull())
            needs += combo->iconSize().width() + 4;
        if (needs > room)
            report(out, combo, combo->itemText(i), needs, room);
    }
}

void checkLineEdit(QLineEdit *edit, QStringList &out)
{
    // A combo box's own edit is measured with the box's items.
    if (qobject_cast<QComboBox *>(edit->parentWidget()) != nullptr)
        return;
    const QString text = edit->text().isEmpty() ? edit->placeholderText() : edit->text();
    if (text.isEmpty() || edit->echoMode() != QLineEdit::Normal)
        return;
    QStyleOptionFrame option;
    option.initFrom(edit);
    option.lineWidth = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit) : 0;
    QRect area = edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit);
    area = area.marginsRemoved(edit->textMargins());
    const int room = area.width() - 4; // the edit's own two pixels each side
    const int needs = QFontMetrics(edit->font()).horizontalAdvance(text);
    if (needs > room)
        report(out, edit, text, needs, room);
}

void checkProgressBar(QProgressBar *bar, QStringList &out)
{
    if (!bar->isTextVisible() || bar->text().isEmpty())
        return;
    const int room = bar->width() - 4;
    const int needs = QFontMetrics(bar->font()).horizontalAdvance(bar->text());
    if (needs > room)
        report(out, bar, bar->text(), needs, room);
}

void checkGroupBox(QGroupBox *box, QStringList &out)
{
    if (box->title().isEmpty())
        return;
    QStyleOptionGroupBox option;
    option.initFrom(box);
    option.text = box->title();
    option.subControls = QStyle::SC_All;
    const QRect title = box->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, box);
    if (title.right() >= box->width())
        report(out, box, box->title(), title.right() + 1, box->width());
}

void checkTabBar(QTabBar *bar, QStringList &out)
{
    const QFontMetrics fm(bar->font());
    const int space = bar->style()->pixelMetric(QStyle::PM_TabBarTabHSpace, nullptr, bar);
    for (int i = 0; i < bar->count(); ++i) {
        if (!bar->isTabVisible(i))
            continue;
        const QString text = withoutMnemonic(bar->tabText(i));
        const QRect tab = bar->tabRect(i);
        const int needs = fm.horizontalAdvance(text) + space;
        if (needs > tab.width())
            report(out, bar, text, needs, tab.width());
        else if (tab.right() >= bar->width())
            report(out, bar, text, tab.right() + 1, bar->width(), "px from the bar's left");
    }
}

void checkTable(QTableView *table, QStringList &out)
{
    QAbstractItemModel *model = table->model();
    if (model == nullptr)
        return;
    QHeaderView *header = table->horizontalHeader();
    const int headerMargin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    const QFontMetrics headerMetrics(header->font());
    const int viewWidth = table->viewport()->width();
    for (int column = 0; column < model->columnCount(); ++column) {
        if (table->isColumnHidden(column))
            continue;
        const QString title = model->headerData(column, Qt::Horizontal).toString();
        if (header->isVisible() && !title.isEmpty()) {
            const int needs = headerMetrics.horizontalAdvance(title) + 2 * headerMargin;
            if (needs > header->sectionSize(column))
                report(out, header, title, needs, header->sectionSize(column));
        }
        const int left = table->columnViewportPosition(column);
        const int right = left + table->columnWidth(column);
        if (model->rowCount() > 0 && (left < 0 || right > viewWidth)) {
            report(out, table, title, right, viewWidth, "px from the view's left (the column is out of view)");
            continue;
        }
        const int textMargin = table->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, table) + 1;
        for (int row = 0; row < model->rowCount(); ++row) {
            const QModelIndex index = model->index(row, column);
            const QString text = index.data(Qt::DisplayRole).toString();
            if (text.isEmpty())
                continue;
            const QRect cell = table->visualRect(index).adjusted(textMargin, 0, -textMargin, 0);
            const QVariant font = index.data(Qt::FontRole);
            const QFontMetrics fm(font.isValid() ? font.value<QFont>() : table->font());
            if (table->wordWrap()) {
                const QSize needed =
                    wrappedSize(font.isValid() ? font.value<QFont>() : table->font(), cell.width(), 0, text);
                if (needed.width() > cell.width())
                    report(out, table, text, needed.width(), cell.width());
                else if (needed.height() > cell.height())
                    report(out, table, text, needed.height(), cell.height(), "px high");
            } else if (fm.horizontalAdvance(text) > cell.width()) {
                report(out, table, text, fm.horizontalAdvance(text), cell.width());
            }
        }
    }
}

// What the widget shows, for the check that it lies in view.
QString shownText(QWidget *w)
{
    if (auto *label = qobject_cast<QLabel *>(w))
        return label->text();
    if (auto *button = qobject_cast<QAbstractButton *>(w))
        return withoutMnemonic(button->text());
    if (auto *combo = qobject_cast<QComboBox *>(w))
        return combo->currentText();
    if (auto *edit = qobject_cast<QLineEdit *>(w))
        return edit->text();
    if (auto *box = qobject_cast<QGroupBox *>(w))
        return box->title();
    return {};
}

// A widget that reaches out of a parent is cut off there, whatever room its
// text has inside it; a scroll area's contents scroll instead.
void checkInView(QWidget *w, QWidget *root, QStringList &out)
{
    const QString text = shownText(w);
    if (text.isEmpty() || w == root)
        return;
    for (QWidget *parent = w->parentWidget(); parent != nullptr; parent = parent->parentWidget()) {
        auto *area = qobject_cast<QAbstractScrollArea *>(parent->parentWidget());
        if (area != nullptr && area->viewport() == parent)
            return;
        const QRect inParent(w->mapTo(parent, QPoint(0, 0)), w->size());
        if (!parent->rect().contains(inParent)) {
            out << QStringLiteral("%1: \"%2\": reaches out of %3 (%4,%5 %6x%7 in %8x%9)")
                       .arg(describe(w), text, describe(parent))
                       .arg(inParent.x())
                       .arg(inParent.y())
                       .arg(inParent.width())
                       .arg(inParent.height())
                       .arg(parent->width())
                       .arg(parent->height());
            return;
        }
        if (parent == root)
            return;
    }
}

void check(QWidget *w, QStringList &out)
{
    if (auto *label = qobject_cast<QLabel *>(w))
        checkLabel(label, out);
    else if (auto *button = qobject_cast<QAbstractButton *>(w))
        checkButton(button, out);
    else if (auto *combo = qobject_cast<QComboBox *>(w))
        checkCombo(combo, out);
    else if (auto *edit = qobject_cast<QLineEdit *>(w))
        checkLineEdit(edit, out);
    else if (auto *bar = qobject_cast<QProgressBar *>(w))
        checkProgressBar(bar, out);
    else if (auto *box = qobject_cast<QGroupBox *>(w))
        checkGroupBox(box, out);
    else if (auto *tabs = qobject_cast<QTabBar *>(w))
        checkTabBar(tabs, out);
    else if (auto *table = qobject_cast<QTableView *>(w))
        checkTable(table, out);
}

} // namespace

QStringList clippedTexts(QWidget *root)
{
    QStringList out;
    if (root == nullptr || !root->isVisible())
        return out;
    check(root, out);
    for (QWidget *w : root->findChildren<QWidget *>()) {
        if (w->isVisibleTo(root) && !w->isWindow()) {
            check(w, out);
            checkInView(w, root, out);
        }
    }
    return out;
}
