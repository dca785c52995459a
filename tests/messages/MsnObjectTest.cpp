/*
 * Checks how MSN objects, the <msnobj .../> elements, are parsed and built. Fields and Object
 * assemble test XML from a fixed set of attributes. The tests pass that XML either raw to
 * ParseMsnObject or URL-encoded to ParseMsnObjectParameter. A table of near-miss inputs pins down
 * which shapes, sizes and digests the parser takes. A round trip through MakePictureObject checks
 * that a built object reads back with its digests intact.
 */
#include <gtest/gtest.h>

#include "messages/MsnObject.h"
#include "util/UrlCoding.h"

namespace
{
// SHA-1 of "abc".
const char kAbcSha1[] = "qZk+NkcGgWq6PiVxeFDCbJzQ2J0=";

// Builds the attributes of a valid object and leaves only Size and SHA1D open, so each case can
// vary just those two; Type 3 is the value the parser reports as kMsnObjectPicture.
wxString Fields(const wxString& size, const wxString& sha1d)
{
    return wxT("Creator=\"bob@example.com\" Size=\"") + size +
           wxT("\" Type=\"3\" Location=\"TFR2C2.tmp\" Friendly=\"AAA=\" SHA1D=\"") + sha1d + wxT("\"");
}

wxString Object(const wxString& attributes)
{
    return wxT("<msnobj ") + attributes + wxT("/>");
}
} // namespace

TEST(MsnObject, AnnouncedObjectIsReadFieldByField)
{
    // SHA1C is appended here with the same digest, so every parsed field has a known value to
    // compare.
    const wxString xml = Object(Fields("2048", kAbcSha1) + wxT(" SHA1C=\"") + kAbcSha1 + wxT("\""));
    // The parameter arrives URL-encoded; the xml field checked below must equal the decoded text,
    // not the encoded one.
    const auto object = ParseMsnObjectParameter(UrlEncode(xml));
    ASSERT_TRUE(object);
    EXPECT_EQ(object->creator, "bob@example.com");
    EXPECT_EQ(object->size, 2048u);
    EXPECT_EQ(object->type, kMsnObjectPicture);
    EXPECT_EQ(object->location, "TFR2C2.tmp");
    EXPECT_EQ(object->friendly, "AAA=");
    EXPECT_EQ(object->sha1d, kAbcSha1);
    EXPECT_EQ(object->sha1c, kAbcSha1);
    EXPECT_EQ(object->xml, xml);
    // Sha1dHex gives the same SHA1D value as 40 lowercase hex digits instead of base64.
    EXPECT_EQ(object->Sha1dHex(), "a9993e364706816aba3e25717850c26c9cd0d89d");
}

// Each case is judged only by whether an object comes back. Size is taken from 1 through 1048576
// and refused at 1048577, at zero, with a minus sign, and when it does not fit 32 bits. SHA1D must
// have the digest's length and canonical form, and path-like text is refused.
TEST(MsnObject, OnlyStrictBoundedObjectsAreTaken)
{
    const wxString good = Fields("5000", kAbcSha1);
    struct Case
    {
        const char* what;
        wxString xml;
        bool taken;
    };
    // Entities such as &amp; are decoded inside single- or double-quoted values, and unknown
    // attributes do not stop parsing. A duplicate attribute, an unknown entity, a control
    // character, trailing text, a missing Creator or text longer than kMaxMsnObjectText each
    // reject the whole object.
    const Case cases[] = {
        {"plain", Object(good), true},
        {"closing tag", wxT("<msnobj ") + good + wxT("></msnobj>"), true},
        {"single quotes and entities", wxString("<msnobj Creator='a&amp;b@example.com' Size='1' Type='3' ") +
                                           wxT("Location='0' SHA1D='") + kAbcSha1 + wxT("'/>"),
         true},
        {"unknown attribute kept aside", Object(good + wxT(" stamp=\"x\"")), true},
        {"not XML", wxT("hello world"), false},
        {"other element", wxT("<msnobjx ") + good + wxT("/>"), false},
        {"unclosed", wxT("<msnobj ") + good, false},
        {"text after the element", Object(good) + wxT("<x/>"), false},
        {"unknown entity", Object(good + wxT(" Note=\"&bogus;\"")), false},
        {"duplicate attribute", Object(good + wxT(" Size=\"1\"")), false},
        {"attributes run together", wxT("<msnobj Creator=\"a@b.c\"Size=\"1\"/>"), false},
        {"path-like SHA1D", Object(Fields("5000", "../../x")), false},
        {"SHA1D of the wrong length", Object(Fields("5000", "qZk+NkcGgWq6PiVxeFDCbJzQ2J0A")), false},
        {"SHA1D not canonical", Object(Fields("5000", "qZk+NkcGgWq6PiVxeFDCbJzQ2J1=")), false},
        {"huge Size", Object(Fields("1073741824", kAbcSha1)), false},
        {"Size past 32 bits", Object(Fields("99999999999999999999", kAbcSha1)), false},
        {"Size zero", Object(Fields("0", kAbcSha1)), false},
        {"Size negative", Object(Fields("-5", kAbcSha1)), false},
        {"Size at the bound", Object(Fields("1048576", kAbcSha1)), true},
        {"Size past the bound", Object(Fields("1048577", kAbcSha1)), false},
        {"no Creator", wxString("<msnobj Size=\"1\" Type=\"3\" Location=\"0\" SHA1D=\"") + kAbcSha1 + wxT("\"/>"), false},
        {"control character", Object(good + wxT(" Note=\"a\nb\"")), false},
        {"too long", Object(good + wxT(" Note=\"") + wxString('x', kMaxMsnObjectText) + wxT("\"")), false},
    };
    // Only has_value is compared; c.what names the failing case in the test output.
    for (const Case& c : cases)
        EXPECT_EQ(ParseMsnObject(c.xml).has_value(), c.taken) << c.what;
}

TEST(MsnObject, PresenceParameterWithoutObjectIsNone)
{
    // An empty parameter, "0" and encoded text that is not a complete element all give an empty
    // optional.
    for (const char* parameter : {"", "0", "%3Cmsnobj", "not%20xml"})
        EXPECT_FALSE(ParseMsnObjectParameter(parameter)) << parameter;
    // A parameter of kMaxMsnObjectText + 1 percent signs also gives no object.
    EXPECT_FALSE(ParseMsnObjectParameter(wxString('%', kMaxMsnObjectText + 1)));
}

TEST(MsnObject, OwnPictureObjectReadsBackWithItsDigests)
{
    const std::vector<uint8_t> data = {'a', 'b', 'c'};
    // The creator contains '&', so the built XML has to escape it for the creator read back below
    // to match.
    const MsnObject made = MakePictureObject("me&you@example.com", data, "0");
    EXPECT_EQ(made.sha1d, kAbcSha1);
    // size is the byte count of the data, 3 for "abc", and sha1d is that data's digest, equal to
    // kAbcSha1.
    EXPECT_EQ(made.size, 3u);
    const auto read = ParseMsnObjectParameter(UrlEncode(made.xml));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->creator, "me&you@example.com");
    EXPECT_EQ(read->sha1d, made.sha1d);
    EXPECT_EQ(read->sha1c, made.sha1c);
    EXPECT_EQ(read->type, kMsnObjectPicture);
    // sha1c is its own digest and does not just repeat sha1d.
    EXPECT_NE(made.sha1c, made.sha1d);
}
