/*
 * Checks the Util helpers for numbers, random values, ids, time, MD5, object lookup and network
 * state. Most number checks run through tables of input and expected result, with the failing
 * input put in the trace. The number, id and time tests need no engine and are plain tests. The
 * rest derive from BootTest, because they use its temporary folder, create game objects or set the
 * reachability that Util reads back from the running engine.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <set>

#include "BootFixture.h"
#include "engine/core/GameObject.h"

namespace shelltest {
namespace {

using LuaFramework::NumberOrText;
using LuaFramework::Util;

TEST(UtilNumbers, IntAndLongRoundHalvesToEven) {
    // Text follows the same rule as numbers, so "2.5" also gives 2. Surrounding spaces, a leading
    // sign and an exponent are accepted.
    struct Case {
        NumberOrText in;
        int64_t out;
    } cases[] = {
        {2.5, 2},
        {3.5, 4},
        {-2.5, -2},
        {-3.5, -4},
        {1.4999, 1},
        {0.5, 0},
        {-0.5, 0},
        {2147483647.0, 2147483647},
        {-2147483648.0, -2147483648LL},
        {"42", 42},
        {" 7 ", 7},
        {"+8", 8},
        {"-9", -9},
        {"2.5", 2},
        {"3.5", 4},
        {"1e3", 1000},
        {"-0", 0},
    };
    for (const auto& c : cases) {
        // The variant is asked for its kind first, since std::get throws when the other
        // alternative is held.
        SCOPED_TRACE(std::holds_alternative<double>(c.in) ? std::to_string(std::get<double>(c.in))
                                                          : std::get<std::string>(c.in));
        EXPECT_EQ(Util::Int(c.in), c.out);
        EXPECT_EQ(Util::Long(c.in), c.out);
    }
    // This is 2 to the power 53 plus 1, which a double cannot hold. Parsing by way of a double
    // would give 9007199254740992.
    EXPECT_EQ(Util::Long(std::string("9007199254740993")), 9007199254740993LL) << "integer text is exact";
    EXPECT_EQ(Util::Long(std::string("9223372036854775807")), std::numeric_limits<int64_t>::max());
    EXPECT_EQ(Util::Long(std::string("-9223372036854775808")), std::numeric_limits<int64_t>::min());
    // Halfway between 4294967296 and 4294967297, so the even lower one wins. The result also lies
    // beyond 32 bits.
    EXPECT_EQ(Util::Long(4294967296.5), 4294967296LL);
}

// Two kinds of failure are kept apart: text that is no number throws invalid_argument, and a
// number that does not fit throws out_of_range. Hexadecimal, "inf" and "nan" count as non-numbers
// here, although the C library's strtod would accept them.
TEST(UtilNumbers, NonNumbersAndValuesOutOfRangeThrow) {
    for (const char* text :
         {"abc", "", "  ", "0x10", "inf", "nan", "1.2.3", "+-5", "--5", "5 5", "1e", "٣"}) {
        EXPECT_THROW(Util::Int(std::string(text)), std::invalid_argument) << text;
        EXPECT_THROW(Util::Long(std::string(text)), std::invalid_argument) << text;
        EXPECT_THROW(Util::Float(std::string(text)), std::invalid_argument) << text;
    }
    try {
        Util::Int(std::string("abc"));
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "Int: \"abc\" is not a number");
    }
    double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    // The range is checked on the rounded value: 2147483647.5 is a tie that goes to the even
    // 2147483648, one past the largest int. A NaN given as a double is out of range, unlike the
    // text "nan".
    for (NumberOrText bad : {NumberOrText(2147483647.5), NumberOrText(-2147483649.0), NumberOrText(nan),
                             NumberOrText(inf), NumberOrText(std::string("2147483648"))}) {
        EXPECT_THROW(Util::Int(bad), std::out_of_range);
    }
    // The largest int64_t is about 9.22e18, so 9.3e18 is too big. The text on the next line is
    // exactly one above that limit.
    EXPECT_THROW(Util::Long(9.3e18), std::out_of_range);
    EXPECT_THROW(Util::Long(std::string("9223372036854775808")), std::out_of_range);
}

TEST(UtilNumbers, FloatRoundsToTwoPlacesHalvesToEven) {
    struct Case {
        NumberOrText in;
        double out;
    } cases[] = {
        {1.125, 1.12},
        {0.125, 0.12},
        {0.375, 0.38},
        {-1.125, -1.12},
        {2.675, 2.67},  // 2.675 as a float lies just below the half
        {1.0, 1.0},
        {3.14159, 3.14},
        {std::string("3.14159"), 3.14},
        {std::string(" -0.375 "), -0.38},
        {1e20, 1e20},  // beyond two decimals: unchanged
    };
    // The expected value is narrowed to float before comparing, because 1.12 as a double differs
    // from 1.12 as a float.
    for (const auto& c : cases) EXPECT_EQ(Util::Float(c.in), static_cast<float>(c.out)) << c.out;
    // Float does not throw on overflow as Int and Long do.
    EXPECT_TRUE(std::isinf(Util::Float(1e300))) << "too large for a float, as a float conversion gives";
}

// The integer form leaves out the upper bound, while the float form allows both ends.
TEST(UtilNumbers, RandomStaysInItsRange) {
    std::set<int> ints;
    for (int i = 0; i < 2000; ++i) {
        int v = Util::Random(3, 6);
        ASSERT_TRUE(v >= 3 && v < 6) << v;
        ints.insert(v);
    }
    // With 2000 draws from three values, missing one by chance is practically impossible, so the
    // set shows that 3, 4 and 5 all occur.
    EXPECT_EQ(ints, (std::set<int>{3, 4, 5}));
    EXPECT_EQ(Util::Random(5, 5), 5);
    for (int i = 0; i < 200; ++i) {
        // Bounds in the wrong order act like Random(3, 6): the larger one is still left out,
        // although it was passed first.
        int v = Util::Random(6, 3);
        ASSERT_TRUE(v >= 3 && v < 6) << "swapped bounds: " << v;
    }
    // The range holds one value, at the very bottom of int, where careless bound arithmetic would
    // overflow.
    EXPECT_EQ(Util::Random(std::numeric_limits<int>::min(), std::numeric_limits<int>::min() + 1),
              std::numeric_limits<int>::min());
    for (int i = 0; i < 2000; ++i) {
        float v = Util::Random(-1.5f, 2.0f);
        ASSERT_TRUE(v >= -1.5f && v <= 2.0f) << v;
    }
    EXPECT_EQ(Util::Random(2.0f, 2.0f), 2.0f);
}

// Uid returns what follows the last underscore: "role_1001_42" gives "42", text without an
// underscore comes back whole, and a trailing underscore gives an empty string.
TEST(UtilText, UidAndTime) {
    EXPECT_EQ(Util::Uid("role_1001_42"), "42");
    EXPECT_EQ(Util::Uid("42"), "42");
    EXPECT_EQ(Util::Uid("a_"), "");
    EXPECT_EQ(Util::Uid(""), "");
    using namespace std::chrono;
    auto before = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    // Read between two clock samples, which pins GetTime to milliseconds since the Unix epoch
    // without assuming how long the call takes.
    int64_t now = Util::GetTime();
    auto after = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    EXPECT_GE(now, before);
    EXPECT_LE(now, after);
}

class UtilTest : public BootTest {};

TEST_F(UtilTest, Md5OfTextAndFiles) {
    EXPECT_EQ(Util::md5(""), "d41d8cd98f00b204e9800998ecf8427e");
    // This digest starts with eight zeros, so formatting its bytes without padding would give a
    // shorter string.
    EXPECT_EQ(Util::md5("jk8ssl"), "0000000018e6137ac2caab16074784a6") << "leading zeros kept";
    EXPECT_EQ(Util::md5("中文"), "a7bac2239fcdcb3a067903d8077c4a07");
    writeText(folder.root() + "/f.bin", "jk8ssl");
    EXPECT_EQ(Util::md5file(folder.root() + "/f.bin"), "0000000018e6137ac2caab16074784a6");
    std::string big(200000, '\0');
    // The pattern contains zero bytes, at i = 0, 256 and so on, so treating the data as a C string
    // would cut it short.
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7);
    writeText(folder.root() + "/big.bin", big);
    EXPECT_EQ(Util::md5file(folder.root() + "/big.bin"), Util::md5(big)) << "read in several chunks";

    // A directory must fail just as a missing file does. Both errors start with the same prefix
    // and name the path.
    for (std::string bad : {folder.root() + "/missing.bin", folder.root()}) {
        try {
            Util::md5file(bad);
            ADD_FAILURE() << bad;
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()).rfind("md5file() fail, error:", 0), 0u) << e.what();
            EXPECT_NE(std::string(e.what()).find(bad), std::string::npos) << e.what();
        }
    }
}

// The tree is root with children a and c, and b below a. Child looks below the given object, Peer
// below its parent. The casts on null pick the overload, and null yields null.
TEST_F(UtilTest, ChildPeerAndClearChild) {
    using engine::GameObject;
    GameObject* root = GameObject::create("root");
    GameObject* a = GameObject::create("a", root->transform());
    GameObject* b = GameObject::create("b", a->transform());
    GameObject* c = GameObject::create("c", root->transform());

    EXPECT_EQ(Util::Child(root, "a/b"), b);
    EXPECT_EQ(Util::Child(root->transform(), "c"), c);
    EXPECT_EQ(Util::Child(root, "b"), nullptr) << "relative to the object, not a search";
    EXPECT_EQ(Util::Child(static_cast<GameObject*>(nullptr), "a"), nullptr);
    EXPECT_EQ(Util::Peer(a, "c"), c);
    EXPECT_EQ(Util::Peer(b->transform(), "b"), b);
    EXPECT_EQ(Util::Peer(root, "a"), nullptr) << "a root has no parent";
    EXPECT_EQ(Util::Peer(static_cast<engine::Transform*>(nullptr), "a"), nullptr);

    // Refs turn false once their object is destroyed, so they can be tested after ClearChild, when
    // the raw pointers a, b and c must no longer be used.
    engine::Ref<GameObject> ra(a), rb(b), rc(c);
    Util::ClearChild(static_cast<GameObject*>(nullptr));
    Util::ClearChild(root);
    EXPECT_FALSE(ra);
    EXPECT_FALSE(rb) << "with their own children";
    EXPECT_FALSE(rc);
    EXPECT_TRUE(root->alive());
    // The refs are already dead before this frame; the parent's child count is checked after it.
    engine().step();
    EXPECT_EQ(root->transform()->childCount(), 0);
}

TEST_F(UtilTest, NetworkReachability) {
    using engine::NetworkReachability;
    // Available means any connection, wifi only the local network: a carrier connection is
    // available but not wifi.
    struct Case {
        NetworkReachability reach;
        bool available, wifi;
    } cases[] = {{NetworkReachability::NotReachable, false, false},
                 {NetworkReachability::ViaCarrierDataNetwork, true, false},
                 {NetworkReachability::ViaLocalAreaNetwork, true, true}};
    for (const auto& c : cases) {
        engine().application().setInternetReachability(c.reach);
        EXPECT_EQ(Util::NetAvailable(), c.available);
        EXPECT_EQ(Util::IsWifi(), c.wifi);
    }
    EXPECT_TRUE(Util::CheckEnvironment());
}

}  // namespace
}  // namespace shelltest
