// The syntax check of a camera file, as a caller reaches it through qvvexauParse.
#include "tests/support/Environment.h"

#include "vexa/vexa.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

TEST(SyntaxCheck, SaysWhatIsWrongAndWhere)
{
    struct Case
    {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        // A line beyond the PG's eight is refused by the model, which gives no message of its own.
        {"CameraFile (6.00) {\n   Pattern {\n      Action (PG) {\n         Line (8) {\n            10\n         }\n    "
         "  }\n"
         "   }\n}\n",
         ""},
        {"CameraFile (6.00) {\n   Model (M)\n   Nonsense (1)\n}\n",
         "line 3: \"Nonsense\" is not a valid camera file keyword"},
    };
    for (const Case& c : cases) {
        test::WriteRootFile("disk/c/cams/bad.vcf", c.text);
        char error[512] = {};
        EXPECT_NE(qvvexauParse("/c/cams/bad.vcf", error, sizeof error), 0) << c.text;
        EXPECT_EQ(std::string(error).substr(0, std::string(c.message).size()), c.message) << error;
    }

    // A path that does not open, into a short buffer.
    char error[10] = {};
    EXPECT_EQ(qvvexauParse("/c/cams/missing.vcf", error, sizeof error), -1);
    EXPECT_STREQ(error, "Error: Ca");
    EXPECT_EQ(qvvexauParse("/c/cams/missing.vcf", nullptr, 10), kErrInvalidArgument);
}

TEST(SyntaxCheck, ParsesOnSeveralTasksAtOnce)
{
    // Each file breaks on a line of its own, so each message tells whose parse it came from.
    constexpr int kTasks = 8;
    for (int k = 0; k < kTasks; ++k) {
        std::string text = "CameraFile (6.00) {\n";
        for (int line = 0; line < k; ++line)
            text += "   Model (M)\n";
        text += "   Bogus" + std::to_string(k) + " (1)\n}\n";
        test::WriteRootFile("disk/c/cams/bad" + std::to_string(k) + ".vcf", text);
    }
    std::vector<std::string> messages(kTasks);
    std::vector<std::thread> tasks;
    for (int k = 0; k < kTasks; ++k)
        tasks.emplace_back([k, &messages] {
            for (int round = 0; round < 20; ++round) {
                char error[512] = {};
                const std::string path = "/c/cams/bad" + std::to_string(k) + ".vcf";
                qvvexauParse(path.c_str(), error, sizeof error);
                if (round == 0 || messages[k] == error)
                    messages[k] = error;
                else
                    messages[k] = "changed: " + std::string(error);
            }
        });
    for (std::thread& task : tasks)
        task.join();
    for (int k = 0; k < kTasks; ++k)
        EXPECT_EQ(messages[k], "line " + std::to_string(k + 2) + ": \"Bogus" + std::to_string(k) +
                                   "\" is not a valid camera file keyword");
}

} // namespace
