#pragma once

#include "pos/models.h"

#include <QString>

// "Balcão", "Mesa", "Retirada", "Entrega", "Serviços".
QString saleChannelLabel(SaleMode mode);
// "Em edição", "Aguardando pagamento", "Concluída", "Cancelada".
QString saleStatusLabel(SaleStatus status);
