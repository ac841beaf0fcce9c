#pragma once

#include "pos/orders.h"
#include "ui/common/screen_area.h"
#include "ui/common/documents.h"

#include <QList>
#include <QPointer>
#include <QScrollArea>
#include <QString>
#include <QWidget>

#include <optional>

class ManagementController;
class PosController;

// A page frame: the title, the action buttons in a wrapping row (when there are any) and a
// panel holding the rows at full width. The whole page scrolls.
class SegmentPage : public QScrollArea {
    Q_OBJECT
  public:
    SegmentPage(const QString& title, const QList<QWidget*>& actions, const QList<QWidget*>& rows,
                QWidget* parent = nullptr);
};

// "Converter em pedido", "Iniciar preparo", "Marcar pronto", "Confirmar entrega"; nothing once
// delivered or canceled.
std::optional<QString> nextStageAction(OrderStage stage);
// The A4 ticket of "Imprimir pedido".
PrintableDocument orderTicket(const CounterOrder& order);

// The counter-orders screen. It must not outlive the controller it shows.
class OrdersPage : public ScreenArea {
    Q_OBJECT
  public:
    OrdersPage(OrdersController& orders, PosController& pos, ManagementController& management,
               QWidget* parent = nullptr);
    ~OrdersPage() override;

  protected:
    void refresh() override;

  private:
    OrdersController& orders_;
    PosController& pos_;
    ManagementController& management_;
    QPointer<SegmentPage> page_;
};
