#include "devices/XmlAttributes.h"

#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <string>

// The one-pass reader must give, for every name, what a search by that name gives: the first of
// a repeated name, nothing for an absent one or a longer name that starts with it, whatever the
// order of the attributes.
TEST(AttributeSet, AgreesWithASearchByName)
{
    const char* elements[] = {
        "<E a='1' b='2' c='3' d='4'/>", // the listed order
        "<E d='4' b='2' a='1'/>", // another order, c absent
        "<E a='1' a='2' b='x' a='3'/>", // a repeated
        "<E ab='9' a='1' B='7' bb='8'/>", // near names
        "<E/>",
        "<E c='' d='-12abc' e='5'/>",
    };
    enum { kA, kB, kC, kD, kCount };
    const std::array<const char*, kCount> names { "a", "b", "c", "d" };
    for (const char* text : elements) {
        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_string(text)) << text;
        const pugi::xml_node e = doc.document_element();
        const devices_xml::AttributeSet<kCount> set(e, names);
        for (size_t k = 0; k < kCount; ++k) {
            const pugi::xml_attribute a = e.attribute(names[k]);
            EXPECT_EQ(set.Has(k), bool(a)) << text << " " << names[k];
            EXPECT_EQ(std::string(set.Value(k)), std::string(a.value())) << text << " " << names[k];
            EXPECT_EQ(set.Int(k), devices_xml::Int(e, names[k])) << text << " " << names[k];
            EXPECT_EQ(set.Text(k), devices_xml::Text(e, names[k])) << text << " " << names[k];
        }
    }
}
