<?xml version="1.0" encoding="UTF-8"?>
<data version="1.0">
    <struct type="Settings">
        <key>fileFormatVersion</key>
        <int>4</int>
        <key>dataFormat</key>
        <string>json</string>
        <key>textureFileName</key>
        <filename>%stps.png</filename>
        <key>dataFileNames</key>
        <map type="GFileNameMap">
            <key>data</key>
            <struct type="DataFile">
                <key>name</key>
                <filename>%stps.json</filename>
            </struct>
        </map>
        <key>allowRotation</key>
        <true/>
        <key>shapePadding</key>
        <uint>2</uint>
        <key>trimMode</key>
        <enum type="SpriteSettings::TrimMode">Trim</enum>
        <key>fileName</key>
        <string></string>
        <key>fileList</key>
        <array/>
        <key>ignoreFileList</key>
        <array/>
    </struct>
</data>
