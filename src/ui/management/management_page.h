#pragma once

#include "common/moment.h"
#include "ui/management/management_areas.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <array>
#include <optional>

class ManagementController;
class QPushButton;
class QScrollArea;

// A date typed as yyyy-MM-dd, at local midnight; impossible dates and any other shape answer nothing.
std::optional<Moment> parseDate(const QString& text);
// Form checks of amounts typed in reais: the error to show, or nothing when the text is valid.
std::optional<QString> positiveMoney(const QString& text);  // at least 1 centavo
std::optional<QString> validMoney(const QString& text);     // zero accepted

// The back-office areas in chip order.
enum class OfficeArea { finance, stock, fiscal, reports, settings };
constexpr std::array<OfficeArea, 5> officeAreas{OfficeArea::finance, OfficeArea::stock, OfficeArea::fiscal,
                                                OfficeArea::reports, OfficeArea::settings};
// "Financeiro", "Estoque", "Fiscal", "Relatórios", "Configurações".
QString officeAreaLabel(OfficeArea area);

// The back-office screen: the heading, one chip per area and the selected area's scrolling list.
// Each area refreshes itself on the engine's notices and keeps its own selections while the
// screen lives, also while another area is shown.
class ManagementPage : public QWidget {
    Q_OBJECT
  public:
    ManagementPage(ManagementController& management, ManagementPageOptions options,
                   QWidget* parent = nullptr);

    OfficeArea area() const { return area_; }
    // Shows the area from the top of its list; the selected one again changes nothing.
    void selectArea(OfficeArea area);
    // The widget of the area shown, inside the scroll area.
    QWidget* areaWidget() const;
    QScrollArea* scrollArea() const { return scroll_; }

  private:
    QWidget* createArea(OfficeArea area);

    ManagementController& management_;
    ManagementPageOptions options_;
    OfficeArea area_ = OfficeArea::finance;
    QList<QPushButton*> chips_;
    QScrollArea* scroll_;
    std::array<QPointer<QWidget>, 5> areas_;
};
