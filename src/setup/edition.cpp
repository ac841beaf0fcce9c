/*
 * Answers fixed lookups about a business segment, and tells which single segment an edition is
 * tied to. The segment texts are static locals, built on first use, so callers may hold the
 * returned reference without owning anything.
 */
#include "setup/edition.h"

const BusinessSegmentInfo& segmentInfo(BusinessSegment segment) {
    static const BusinessSegmentInfo restaurant{
        .mode = SaleMode::table,
        .title = QStringLiteral("Restaurante"),
        .description = QStringLiteral("Pedidos por mesa e vendas no balcão"),
        .icon = QStringLiteral("restaurant")};
    static const BusinessSegmentInfo bakery{.mode = SaleMode::table,
                                            .title = QStringLiteral("Padarias e Cafés"),
                                            .description = QStringLiteral("Balcão, mesas e encomendas"),
                                            .icon = QStringLiteral("bakery_dining")};
    // Whatever is not restaurant gets the bakery entry, so a third segment needs its own branch.
    return segment == BusinessSegment::restaurant ? restaurant : bakery;
}

OrderedSet<SaleMode> segmentModes(BusinessSegment) {
    return {SaleMode::counter, SaleMode::table};
}

std::optional<BusinessSegment> PdvEdition::fixedSegment() const {
    if (segments.size() != 1) return std::nullopt;
    return segments.front();
}
