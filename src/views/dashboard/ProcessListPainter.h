#pragma once

#include <QFont>
#include <QRectF>
#include <QString>

#include "models/ProcessSnapshot.h"
#include "views/dashboard/ProcessSortTab.h"
#include "views/theme/PastelTone.h"

#include <functional>
#include <optional>
#include <vector>

class QIcon;
class QPainter;

// Draws the process list's card in one pass: the header with its badge and two tabs, the rows
// (or the text shown before the first scan), the show-more toggle, the confirmation strip and the
// outcome strip. Measures the height when it is given no painter. It names the areas a click or
// a key acts on by what they do and, for a row's actions, by the row's place, so that the view
// acts on the row as it is when the click comes, not as it was painted.
class ProcessListPainter {
public:
    enum class Action { cpuTab, memoryTab, gentleQuit, forceQuit, showMore, cancel, confirm, dismiss };
    // One control: what it does, and for a row's action the row's index among the shown rows.
    struct Control {
        Action action;
        std::size_t row = 0;
        bool operator==(const Control&) const = default;
    };
    // A control's area, or an area with only a tool tip (a row's name).
    struct Target {
        QRectF rect;
        std::optional<Control> control;
        QString toolTip;
    };
    struct Row {
        QRectF rect;
        int32_t pid;
    };
    // What is shown.
    struct Scene {
        ProcessSortTab tab = ProcessSortTab::cpu;
        std::vector<ProcessSnapshot> rows; // the shown ones
        std::size_t listSize = 0; // the rows of the whole list
        bool showingAll = false;
        std::optional<int32_t> hoveredPID;
        // The control the keyboard is on, ringed; a row's action also shows the row's actions.
        std::optional<Control> focused;
        std::optional<QString> confirmingName;
        std::optional<QString> feedback;
        // The icon of a row's application, by its icon name.
        std::function<QIcon(const QString&)> icon;
    };

    // Draws `scene` at `width` (measures when `painter` is null) and gives the height it takes;
    // fills `targets` and `rows` when they are given.
    static qreal draw(QPainter* painter, const Scene& scene, qreal width,
        std::vector<Target>* targets = nullptr, std::vector<Row>* rows = nullptr);

    static QString tabTitle(ProcessSortTab tab);
    // The row's value: its memory on the memory tab, else its processor share ("%.1f%%").
    static QString valueText(ProcessSortTab tab, const ProcessSnapshot& process);
    // Memory: red from 4 GiB, orange from 2 GiB, else purple; processor: red from 100 %, orange
    // from 50 %, else blue.
    static PastelTone valueTone(ProcessSortTab tab, const ProcessSnapshot& process);
    // "展开全部 5 项" or "收起至前 3 项".
    static QString toggleText(bool showingAll, std::size_t count);
    // "强制结束 “name”？" within `width` in `font`: a name too long is cut in its middle, the
    // quotes and the question mark stay whole.
    static QString confirmationText(const QString& name, const QFont& font, qreal width);
    // The name of a control, as a tool tip or a screen reader says it.
    static QString controlName(Action action, bool showingAll, std::size_t listSize);

    // The dashboard column's width less its sides: the width the list has there.
    static constexpr int naturalWidth = 338;
    static constexpr std::size_t collapsedRows = 3;
};
