#pragma once

// The ALSA backend without a sound server: a private configuration (the
// stock one first) declares listed PCMs over ALSA's null plugin and makes one
// of them the default. Listing, naming, probing and a named device's run go
// through ALSA itself; nothing here needs a sound card.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "SL/Linux/CaAudioDeviceFacade.h"
#include "SL/Linux/Hardware/AudioHardware.h"

namespace SLTest {

class CAlsaNullTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        char const* runtime = std::getenv("XDG_RUNTIME_DIR");
        std::string const folder = runtime != nullptr && *runtime != '\0' ? runtime : ".";
        std::string const configuration = folder + "/asoundrc-null";
        std::ofstream out(configuration);
        out << "pcm.qxsink {\n"
               "  type plug\n"
               "  slave.pcm { type null }\n"
               "  hint { show on description \"Test sink\" }\n"
               "}\n"
               "pcm.qxidle {\n"
               "  type plug\n"
               "  slave.pcm { type null }\n"
               "}\n"
               "pcm.qxstall {\n"
               "  type plug\n"
               "  slave.pcm { type null }\n"
               "}\n"
               "pcm.qxlost {\n"
               "  type plug\n"
               "  slave.pcm { type null }\n"
               "}\n"
               "pcm.qxslow {\n"
               "  type plug\n"
               "  slave.pcm { type null }\n"
               "  hint { show on description \"Slow sink\" }\n"
               "}\n"
               "pcm.!default \"qxsink\"\n";
        out.close();
        setenv("ALSA_CONFIG_PATH", ("/usr/share/alsa/alsa.conf:" + configuration).c_str(), 1);
        sSelected = AudioHardware::SelectBackend(AudioHardware::eBackendAlsa);
    }

    void SetUp() override { ASSERT_TRUE(sSelected); }

    static bool sSelected;
    SL::CCaAudioDeviceFacade mFacade;
};

inline bool CAlsaNullTest::sSelected = false;

} // namespace SLTest
