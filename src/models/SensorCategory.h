#pragma once

#include "models/AllCases.h"

#include <QString>
#include <QStringView>
#include <array>
#include <optional>

// The group of a temperature sensor. The declared order is the rank of the groups when sensors
// are sorted and the order in which the dashboard lists them; the raw value is the group title.
enum class SensorCategory : int {
    cpu,
    gpu,
    ssd,
    battery,
    ambient,
    other,
};

template<> constexpr auto allCases<SensorCategory>()
{
    return std::array {SensorCategory::cpu, SensorCategory::gpu, SensorCategory::ssd, SensorCategory::battery,
        SensorCategory::ambient, SensorCategory::other};
}

inline QString rawValue(SensorCategory category)
{
    switch (category) {
    case SensorCategory::cpu:
        return QStringLiteral("处理器 / SoC");
    case SensorCategory::gpu:
        return QStringLiteral("图形芯片 GPU");
    case SensorCategory::ssd:
        return QStringLiteral("固态硬盘 SSD");
    case SensorCategory::battery:
        return QStringLiteral("电池");
    case SensorCategory::ambient:
        return QStringLiteral("机身 / 环境");
    case SensorCategory::other:
        return QStringLiteral("其他传感器");
    }
    return QStringLiteral("其他传感器");
}

// Whole-text, case-sensitive match against the six titles.
inline std::optional<SensorCategory> sensorCategoryFromRaw(QStringView raw)
{
    for (SensorCategory category : allCases<SensorCategory>()) {
        if (raw == rawValue(category))
            return category;
    }
    return std::nullopt;
}
