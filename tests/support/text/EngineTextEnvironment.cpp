// Linked into every test suite of a build without a toolkit: the suites draw text with the
// block renderer.
#include "text/BlockTextRenderer.h"

#include <gtest/gtest.h>

namespace {

class EngineTextEnvironment final : public testing::Environment {
public:
    void SetUp() override {
        lumadeck::SetTextRenderer(std::make_shared<lumadeck::BlockTextRenderer>());
    }
};

[[maybe_unused]] testing::Environment* const GEngineText =
    testing::AddGlobalTestEnvironment(new EngineTextEnvironment);

} // namespace
