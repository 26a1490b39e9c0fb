<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE" sourcelanguage="en">
<context>
    <name>AccountRow</name>
    <message>
        <source>Edit</source>
        <translation>Bearbeiten</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>Entfernen</translation>
    </message>
</context>
<context>
    <name>AccountStore</name>
    <message>
        <source>Saved accounts could not be read. They have not been changed.</source>
        <translation>Gespeicherte Konten konnten nicht gelesen werden. Sie wurden nicht geändert.</translation>
    </message>
    <message>
        <source>This change could not be saved on this device.</source>
        <translation>Diese Änderung konnte auf diesem Gerät nicht gespeichert werden.</translation>
    </message>
    <message>
        <source>Another program removed these accounts from this device. Your next change saves them again.</source>
        <translation>Ein anderes Programm hat diese Konten von diesem Gerät entfernt. Die nächste Änderung speichert sie wieder.</translation>
    </message>
</context>
<context>
    <name>AddAccountSheet</name>
    <message>
        <source>Setup key</source>
        <translation>Einrichtungsschlüssel</translation>
    </message>
    <message>
        <source>Type the key shown under the QR code, or paste the otpauth link.</source>
        <translation>Den Schlüssel unter dem QR-Code eingeben oder den otpauth-Link einfügen.</translation>
    </message>
    <message>
        <source>Account name</source>
        <translation>Kontoname</translation>
    </message>
    <message>
        <source>Add this account</source>
        <translation>Konto hinzufügen</translation>
    </message>
</context>
<context>
    <name>ContentView</name>
    <message>
        <source>No accounts match</source>
        <translation>Keine passenden Konten</translation>
    </message>
    <message>
        <source>Opening your accounts…</source>
        <translation>Konten werden geöffnet …</translation>
    </message>
    <message>
        <source>Scan QR code</source>
        <translation>QR-Code scannen</translation>
    </message>
    <message>
        <source>Enter a setup key</source>
        <translation>Einrichtungsschlüssel eingeben</translation>
    </message>
</context>
<context>
    <name>EditAccountSheet</name>
    <message>
        <source>Edit account</source>
        <translation>Konto bearbeiten</translation>
    </message>
    <message>
        <source>Change the name, or remove this account and scan the computer again.</source>
        <translation>Den Namen ändern, oder das Konto entfernen und den Code am Computer erneut scannen.</translation>
    </message>
    <message>
        <source>Account name</source>
        <translation>Kontoname</translation>
    </message>
    <message>
        <source>Save name</source>
        <translation>Namen speichern</translation>
    </message>
    <message>
        <source>Remove this account</source>
        <translation>Dieses Konto entfernen</translation>
    </message>
</context>
<context>
    <name>EmptyState</name>
    <message>
        <source>Point the camera at the QR code in Admin.</source>
        <translation>Die Kamera auf den QR-Code in Admin richten.</translation>
    </message>
</context>
<context>
    <name>FindField</name>
    <message>
        <source>Find an account</source>
        <translation>Konto suchen</translation>
    </message>
</context>
<context>
    <name>Main</name>
    <message>
        <source>Varnok Authenticator</source>
        <translation>Varnok Authenticator</translation>
    </message>
</context>
<context>
    <name>QGuiApplication</name>
    <message>
        <source>QT_LAYOUT_DIRECTION</source>
        <translation>LTR</translation>
    </message>
</context>
<context>
    <name>RemovalDialog</name>
    <message>
        <source>Remove this account?</source>
        <translation>Dieses Konto entfernen?</translation>
    </message>
    <message>
        <source>You can scan the computer or enter the setup key again after it is removed.</source>
        <translation>Nach dem Entfernen lässt sich der Code am Computer erneut scannen oder der Einrichtungsschlüssel erneut eingeben.</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>Entfernen</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
</context>
<context>
    <name>RowFace</name>
    <message>
        <source>1 second left</source>
        <translation>noch 1 Sekunde</translation>
    </message>
    <message numerus="yes">
        <source>%n seconds left</source>
        <translation>
            <numerusform>noch %n Sekunde</numerusform>
            <numerusform>noch %n Sekunden</numerusform>
        </translation>
    </message>
    <message>
        <source>code %1</source>
        <translation>Code %1</translation>
    </message>
    <message>
        <source>not available</source>
        <translation>nicht verfügbar</translation>
    </message>
</context>
<context>
    <name>ScannerController</name>
    <message>
        <source>Camera access is off. Turn it on in Settings to scan a QR code.</source>
        <translation>Der Kamerazugriff ist aus. Zum Scannen eines QR-Codes in den Einstellungen einschalten.</translation>
    </message>
    <message>
        <source>This phone could not open the camera.</source>
        <translation>Dieses Telefon konnte die Kamera nicht öffnen.</translation>
    </message>
</context>
<context>
    <name>ScannerCover</name>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>Setup key</source>
        <translation>Einrichtungsschlüssel</translation>
    </message>
    <message>
        <source>Choose the screen to share in your desktop&apos;s window</source>
        <translation>Den freizugebenden Bildschirm im Fenster des Desktops wählen</translation>
    </message>
    <message>
        <source>Hold the QR code inside the frame</source>
        <translation>Den QR-Code in den Rahmen halten</translation>
    </message>
    <message>
        <source>Show the QR code on this screen</source>
        <translation>Den QR-Code auf diesem Bildschirm zeigen</translation>
    </message>
    <message>
        <source>Read the screen again</source>
        <translation>Bildschirm erneut lesen</translation>
    </message>
</context>
<context>
    <name>ScreenHeader</name>
    <message>
        <source>Authenticator</source>
        <translation>Authenticator</translation>
    </message>
    <message>
        <source>Tap a code to copy it</source>
        <translation>Zum Kopieren auf einen Code tippen</translation>
    </message>
    <message>
        <source>Scan the code on the computer</source>
        <translation>Den Code am Computer scannen</translation>
    </message>
    <message>
        <source>This app shows the 6-digit code. You type that code on the computer. There is no PIN to enter here.</source>
        <translation>Diese App zeigt den 6-stelligen Code. Diesen Code am Computer eingeben. Eine PIN ist hier nicht nötig.</translation>
    </message>
    <message>
        <source>Copied</source>
        <translation>Kopiert</translation>
    </message>
</context>
<context>
    <name>ScreenModel</name>
    <message>
        <source>That is not a VarnokOrbiT QR code or setup key.</source>
        <translation>Das ist kein QR-Code oder Einrichtungsschlüssel von VarnokOrbiT.</translation>
    </message>
    <message>
        <source>No accounts match</source>
        <translation>Keine passenden Konten</translation>
    </message>
    <message>
        <source>1 account matches</source>
        <translation>1 passendes Konto</translation>
    </message>
    <message numerus="yes">
        <source>%n accounts match</source>
        <translation>
            <numerusform>%n passendes Konto</numerusform>
            <numerusform>%n passende Konten</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>ScreenScanner</name>
    <message>
        <source>This computer did not let the app read the screen.</source>
        <translation>Dieser Computer hat der App das Lesen des Bildschirms nicht erlaubt.</translation>
    </message>
</context>
<context>
    <name>Sheet</name>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
</context>
</TS>
