// The stored XML templates of an OFD document; their placeholders are replaced, every occurrence, when the
// files are written. All texts are UTF-8.
#pragma once

#include <string_view>

namespace imgwriter::ofd_template {

// The document entry file, written as it stands: the creator is this library, in this suite's version.
inline constexpr std::string_view kOfdXml =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<ofd:OFD xmlns:ofd=\"http://www.ofdspec.org/2016\" Version=\"1.1\" DocType=\"OFD\">\n"
    "  <ofd:DocBody>\n"
    "    <ofd:DocInfo>\n"
    "      <ofd:Creator>ImgWriter</ofd:Creator>\n"
    "      <ofd:CreatorVersion>1.0.0</ofd:CreatorVersion>\n"
    "    </ofd:DocInfo>\n"
    "    <ofd:DocRoot>Doc_0/Document.xml</ofd:DocRoot>\n"
    "  </ofd:DocBody>\n"
    "</ofd:OFD>\n";

// Page area, page list and the largest identifier of the document.
inline constexpr std::string_view kDocumentXml =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<ofd:Document xmlns:ofd=\"http://www.ofdspec.org/2016\">\n"
    "  <ofd:CommonData>\n"
    "    <XXXXMaxUnitIDXXXX>\n"
    "    <ofd:PageArea>\n"
    "      <ofd:PhysicalBox>0 0 WidthXXXX HeightXXXX</ofd:PhysicalBox>\n"
    "    </ofd:PageArea>\n"
    "    <ofd:DocumentRes>DocumentRes.xml</ofd:DocumentRes>\n"
    "  </ofd:CommonData>\n"
    "  <ofd:Pages>\n"
    "    <XXXXPageIDXXXX>\n"
    "  </ofd:Pages>\n"
    "</ofd:Document>\n";

// The page images as multimedia resources.
inline constexpr std::string_view kDocumentResXml =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<ofd:Res xmlns:ofd=\"http://www.ofdspec.org/2016\" BaseLoc=\"Res\">\n"
    "  <ofd:MultiMedias>\n"
    "    <XXXXMultiMediaXXXX>\n"
    "  </ofd:MultiMedias>\n"
    "</ofd:Res>\n";

// One page: its area and the one image object that fills it.
inline constexpr std::string_view kContentXml =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<ofd:Page xmlns:ofd=\"http://www.ofdspec.org/2016\">\n"
    "  <ofd:Area>\n"
    "    <ofd:PhysicalBox>0 0 WidthXXXX HeightXXXX</ofd:PhysicalBox>\n"
    "  </ofd:Area>\n"
    "  <ofd:Content>\n"
    "    <ofd:Layer ID=\"LayerIDXXXX\" Type=\"Body\">\n"
    "      <ofd:ImageObject ID=\"ObjIDXXXX\" CTM=\"WidthXXXX 0 0 HeightXXXX 0 0\" "
    "Boundary=\"0 0 WidthXXXX HeightXXXX\" ResourceIDXXXX/>\n"
    "    </ofd:Layer>\n"
    "  </ofd:Content>\n"
    "</ofd:Page>\n";

}  // namespace imgwriter::ofd_template
