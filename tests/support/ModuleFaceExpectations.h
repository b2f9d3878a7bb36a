#pragma once

// What a host reads of a deliverable before it creates anything: the factory information and
// both class records in all three forms, checked alike for the Linux and the Windows modules.
// The ids are the 16 bytes in memory order as 32 hex digits; their order differs per platform.

#include "Vst3TestHost.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>

namespace shimbridge::test
{

struct ClassIdentity
{
    const char* pluginName;
    const char* componentId;
    const char* controllerId;
};

inline std::ostream& operator<< (std::ostream& os, const ClassIdentity& c)
{
    return os << c.pluginName;
}

inline void expectClassRecord (const testhost::ClassInfo& record, const std::string& category,
                               const ClassIdentity& c, const char* expectedId)
{
    EXPECT_EQ (testhost::toHex (record.cid), expectedId);
    EXPECT_EQ (record.cardinality, 0x7FFFFFFF);
    EXPECT_EQ (record.category, category);
    EXPECT_EQ (record.name, c.pluginName);
}

inline void expectFactoryAndClassRecords (const testhost::Vst3Module& module, const ClassIdentity& c)
{
    const auto& factory = module.factoryInfo();
    EXPECT_EQ (factory.vendor, "Mirav");
    EXPECT_EQ (factory.url, "https://www.mirav.audio");
    EXPECT_EQ (factory.email, "support@mirav.audio");
    EXPECT_EQ (factory.flags, 16);

    ASSERT_EQ (module.classes().size(), 2u);
    const std::pair<const char*, const char*> expected[] = {{"Audio Module Class", c.componentId},
                                                            {"Component Controller Class", c.controllerId}};

    for (size_t i = 0; i < 2; ++i)
    {
        SCOPED_TRACE (expected[i].first);
        const auto& record = module.classes()[i];
        expectClassRecord (record.info, expected[i].first, c, expected[i].second);

        for (const auto& extended : {record.info2, record.infoW})
        {
            ASSERT_TRUE (extended.has_value());
            expectClassRecord (*extended, expected[i].first, c, expected[i].second);
            EXPECT_EQ (extended->classFlags, 2u);
            EXPECT_EQ (extended->subCategories, "Instrument|Synth");
            EXPECT_EQ (extended->vendor, "Mirav");
            EXPECT_EQ (extended->version, "1.0.0");
            EXPECT_EQ (extended->sdkVersion, "VST 3.6.9");
        }
    }
}

} // namespace shimbridge::test
