/*
 * Supplies the fallback world as one XML text compiled into the program. The returned pointer
 * refers to a string literal, so it stays valid for the whole run and must not be freed.
 * ReadWorldSource hands the text to the engine when no world file is named or the named one cannot
 * be opened, and the engine's constructor parses it again when the chosen text is refused. Nothing
 * stands behind it after that, so an edit has to leave it well-formed and acceptable to
 * ParseWorld.
 */
#include "sdk/vyrasite/SimWorld.h"

namespace vyrasim {

// The world the program sees when VYRA_SIM_WORLD names no file: single cameras of several
// vendors and one live/playback NVR of each family, all on the loopback address so that a
// local CGI responder can serve the cameras' ports.
const char* DemoWorldXml()
{
    // The XML declaration has to be the very first characters, so the text starts right after the
    // parenthesis; the literal ends at the first parenthesis followed by XML and a quote, which
    // must not occur inside. Some values depend on each other: the port must differ for devices on
    // one host because host and port form the key, the CH1 and CH2 lines of Server Room match its
    // two streams, and the disk figures add up (2291.5 used + 1434.5 free = 3726.0 total, 61.5
    // percent used). A camera's plugin is the site type Connect expects for it.
    return R"XML(<?xml version="1.0" encoding="UTF-8"?>
<VyraSimWorld producers="1">
  <Camera host="127.0.0.1" port="18081" plugin="8" name="Front Door" model="MV-2100"
          mac="00:1B:FE:10:00:01" user="admin" password="admin" maxConnections="4"
          ptz="1" ptzCap="12">
    <Stream width="1280" height="720" codec="JPEG" fps="25" audio="G.711"/>
    <Stream width="640" height="360" codec="H264" fps="25" audio="G.711"/>
    <Preset name="Gate"/>
    <Preset name="Parking"/>
  </Camera>
  <Camera host="127.0.0.1" port="18082" plugin="9" name="Loading Bay" model="AX-P1365"
          mac="00:40:8C:10:00:02" user="root" password="pass" maxConnections="2">
    <Stream width="800" height="450" codec="MPEG4" fps="25"/>
  </Camera>
  <Camera host="127.0.0.1" port="18083" plugin="12" name="Hall Fisheye" model="FE8174"
          mac="00:02:D1:10:00:03" user="admin" password="admin" panorama="1" panoSdk="3"
          panoLens="3" panoPos="1" panoDisp="2">
    <Stream width="960" height="960" codec="JPEG" fps="25"/>
  </Camera>
  <Camera host="127.0.0.1" port="18084" plugin="19" name="Back Yard" model="DS-2CD"
          mac="44:19:B6:10:00:04" user="admin" password="admin12345">
    <Stream width="1920" height="1080" codec="H264" fps="25" audio="AAC"/>
    <Stream width="704" height="576" codec="H264" fps="25"/>
  </Camera>
  <Camera host="127.0.0.1" port="18085" plugin="8" name="Server Room" model="MV-1100"
          mac="00:1B:FE:10:00:05" user="admin" password="admin">
    <Stream width="640" height="480" codec="JPEG" fps="25" audio="MIMIC"/>
    <Stream width="320" height="240" codec="JPEG" fps="25" enabled="0"/>
    <Cgi file="channels.cgi" lineEnd="crlf">
      CH1.video.enabled=1
      CH1.video.format.codecType=JPEG
      CH1.video.format.resolutionWidth=640
      CH1.video.format.resolutionHeight=480
      CH1.audio.format.codecType=MIMIC
      CH2.video.enabled=0
      CH2.video.format.codecType=JPEG
      CH2.video.format.resolutionWidth=320
      CH2.video.format.resolutionHeight=240
      CH2.audio.format.codecType=
    </Cgi>
  </Camera>

  <Camera host="127.0.0.1" port="18086" plugin="12" name="Lounge Fisheye" model="FE-360"
          mac="00:0E:53:10:00:06" user="admin" password="admin" panorama="1" panoSdk="2"
          panoLens="4" panoPos="3" panoDisp="3">
    <Stream width="960" height="960" codec="JPEG" fps="25"/>
  </Camera>

  <NVR family="moll" host="127.0.0.1" port="1095" name="VU-RAD Main" model="VU-RAD 16"
       mac="00:1B:FE:20:00:01" user="admin" password="admin" maxConnections="8">
    <Channel name="Lobby PTZ" ip="192.168.1.21" mac="00:1B:FE:21:00:01" ptz="1" ptzCap="12"
             model="VS-PTZ 20">
      <Stream width="1280" height="720" codec="H264" fps="25" audio="G.711"/>
      <Stream width="640" height="360" codec="JPEG" fps="25"/>
      <Preset name="Entrance"/>
      <Preset name="Desk"/>
    </Channel>
    <Channel name="Corridor" ip="192.168.1.22" mac="00:1B:FE:21:00:02">
      <Stream width="704" height="480" codec="JPEG" fps="25"/>
    </Channel>
    <Channel name="Atrium 360" ip="192.168.1.23" mac="00:1B:FE:21:00:03" panorama="1"
             panoSdk="1" panoLens="2" vendor="VIVOTEK" plugin="VIVOTEK">
      <Stream width="1024" height="1024" codec="JPEG" fps="25"/>
    </Channel>
    <Channel name="Garage" ip="192.168.1.24" mac="00:1B:FE:21:00:04" connected="0">
      <Stream width="640" height="360" codec="H264" fps="25"/>
    </Channel>
    <Recording days="10" from="00:00:00" to="24:00:00" eventEvery="3600" eventLength="300"/>
    <!-- Something to see in the event panel: motion on Lobby PTZ, a digital input on Corridor,
         each every 30 to 60 s. -->
    <Event afterMs="30000" everyMs="30000" spreadMs="30000" type="13" site="1"/>
    <Event afterMs="45000" everyMs="30000" spreadMs="30000" type="16" site="2"/>
  </NVR>

  <NVR family="kest" host="127.0.0.1" port="18000" name="S-NVR East" model="SN-800"
       mac="00:0F:7C:30:00:01" user="admin" password="admin" maxConnections="8"
       exportTools="KEST">
    <Channel name="Gate" ip="192.168.2.31" port="80" mac="00:0F:7C:31:00:01" ptz="1"
             vendor="AXIS" model="Q6045">
      <Stream width="1920" height="1080" codec="H264" fps="25"/>
      <Stream width="640" height="360" codec="H264" fps="25"/>
    </Channel>
    <Channel name="Warehouse" ip="192.168.2.32" port="80" mac="00:0F:7C:31:00:02">
      <Stream width="1280" height="720" codec="H264" fps="25"/>
    </Channel>
    <Channel name="Dock" ip="192.168.2.33" port="80" mac="00:0F:7C:31:00:03"
             recording="0">
      <Stream width="800" height="600" codec="JPEG" fps="25"/>
    </Channel>
    <Channel name="Roof" ip="192.168.2.34" port="80" mac="00:0F:7C:31:00:04" connected="0">
      <Stream width="640" height="480" codec="H264" fps="25"/>
    </Channel>
    <Recording days="10" from="06:00:00" to="22:00:00" eventEvery="5400" eventLength="600"/>
    <SystemInfo>
      nvr.system.product.model=SN-800
      nvr.system.product.firmware.version=2.4.1
      nvr.system.product.hardware.version=B
      nvr.system.product.operating.system=Linux
      nvr.system.product.operating.system.version=4.9
      nvr.system.product.cpu=ARM Cortex-A53
      nvr.system.product.cpu.loading=37.5
      nvr.system.product.network.adapter=eth0
    </SystemInfo>
    <DiskInfo>
      nvr.disk.file.system.used.ratio=61.5
      nvr.disk.file.system.status=1
      nvr.disk.file.system.total.capability=3726.0
      nvr.disk.file.system.total.used.capability=2291.5
      nvr.disk.file.system.total.used.ratio=61.5
      nvr.disk.file.system.total.free.capability=1434.5
    </DiskInfo>
  </NVR>
</VyraSimWorld>
)XML";
}

} // namespace vyrasim
