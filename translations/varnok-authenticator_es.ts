<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="es_ES" sourcelanguage="en">
<context>
    <name>AccountRow</name>
    <message>
        <source>Edit</source>
        <translation>Editar</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>Eliminar</translation>
    </message>
</context>
<context>
    <name>AccountStore</name>
    <message>
        <source>Saved accounts could not be read. They have not been changed.</source>
        <translation>No se pudieron leer las cuentas guardadas. No se han modificado.</translation>
    </message>
    <message>
        <source>This change could not be saved on this device.</source>
        <translation>Este cambio no se pudo guardar en este dispositivo.</translation>
    </message>
    <message>
        <source>Another program removed these accounts from this device. Your next change saves them again.</source>
        <translation>Otro programa eliminó estas cuentas de este dispositivo. Tu próximo cambio las volverá a guardar.</translation>
    </message>
</context>
<context>
    <name>AddAccountSheet</name>
    <message>
        <source>Setup key</source>
        <translation>Clave de configuración</translation>
    </message>
    <message>
        <source>Type the key shown under the QR code, or paste the otpauth link.</source>
        <translation>Escribe la clave que aparece bajo el código QR o pega el enlace otpauth.</translation>
    </message>
    <message>
        <source>Account name</source>
        <translation>Nombre de la cuenta</translation>
    </message>
    <message>
        <source>Add this account</source>
        <translation>Añadir esta cuenta</translation>
    </message>
</context>
<context>
    <name>ContentView</name>
    <message>
        <source>No accounts match</source>
        <translation>Ninguna cuenta coincide</translation>
    </message>
    <message>
        <source>Opening your accounts…</source>
        <translation>Abriendo tus cuentas…</translation>
    </message>
    <message>
        <source>Scan QR code</source>
        <translation>Escanear código QR</translation>
    </message>
    <message>
        <source>Enter a setup key</source>
        <translation>Introducir clave de configuración</translation>
    </message>
</context>
<context>
    <name>EditAccountSheet</name>
    <message>
        <source>Edit account</source>
        <translation>Editar cuenta</translation>
    </message>
    <message>
        <source>Change the name, or remove this account and scan the computer again.</source>
        <translation>Cambia el nombre, o elimina esta cuenta y vuelve a escanear el ordenador.</translation>
    </message>
    <message>
        <source>Account name</source>
        <translation>Nombre de la cuenta</translation>
    </message>
    <message>
        <source>Save name</source>
        <translation>Guardar nombre</translation>
    </message>
    <message>
        <source>Remove this account</source>
        <translation>Eliminar esta cuenta</translation>
    </message>
</context>
<context>
    <name>EmptyState</name>
    <message>
        <source>Point the camera at the QR code in Admin.</source>
        <translation>Apunta la cámara al código QR de Admin.</translation>
    </message>
</context>
<context>
    <name>FindField</name>
    <message>
        <source>Find an account</source>
        <translation>Buscar una cuenta</translation>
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
        <translation>¿Eliminar esta cuenta?</translation>
    </message>
    <message>
        <source>You can scan the computer or enter the setup key again after it is removed.</source>
        <translation>Después de eliminarla, puedes volver a escanear el ordenador o introducir la clave de configuración.</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>Eliminar</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancelar</translation>
    </message>
</context>
<context>
    <name>RowFace</name>
    <message>
        <source>1 second left</source>
        <translation>queda 1 segundo</translation>
    </message>
    <message numerus="yes">
        <source>%n seconds left</source>
        <translation>
            <numerusform>queda %n segundo</numerusform>
            <numerusform>quedan %n segundos</numerusform>
        </translation>
    </message>
    <message>
        <source>code %1</source>
        <translation>código %1</translation>
    </message>
    <message>
        <source>not available</source>
        <translation>no disponible</translation>
    </message>
</context>
<context>
    <name>ScannerController</name>
    <message>
        <source>Camera access is off. Turn it on in Settings to scan a QR code.</source>
        <translation>El acceso a la cámara está desactivado. Actívalo en Ajustes para escanear un código QR.</translation>
    </message>
    <message>
        <source>This phone could not open the camera.</source>
        <translation>Este teléfono no pudo abrir la cámara.</translation>
    </message>
</context>
<context>
    <name>ScannerCover</name>
    <message>
        <source>Close</source>
        <translation>Cerrar</translation>
    </message>
    <message>
        <source>Setup key</source>
        <translation>Clave de configuración</translation>
    </message>
    <message>
        <source>Choose the screen to share in your desktop&apos;s window</source>
        <translation>Elige la pantalla que quieres compartir en la ventana del escritorio</translation>
    </message>
    <message>
        <source>Hold the QR code inside the frame</source>
        <translation>Mantén el código QR dentro del marco</translation>
    </message>
    <message>
        <source>Show the QR code on this screen</source>
        <translation>Muestra el código QR en esta pantalla</translation>
    </message>
    <message>
        <source>Read the screen again</source>
        <translation>Volver a leer la pantalla</translation>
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
        <translation>Toca un código para copiarlo</translation>
    </message>
    <message>
        <source>Scan the code on the computer</source>
        <translation>Escanea el código del ordenador</translation>
    </message>
    <message>
        <source>This app shows the 6-digit code. You type that code on the computer. There is no PIN to enter here.</source>
        <translation>Esta app muestra el código de 6 dígitos. Escribe ese código en el ordenador. Aquí no hay que introducir ningún PIN.</translation>
    </message>
    <message>
        <source>Copied</source>
        <translation>Copiado</translation>
    </message>
</context>
<context>
    <name>ScreenModel</name>
    <message>
        <source>That is not a VarnokOrbiT QR code or setup key.</source>
        <translation>Eso no es un código QR ni una clave de configuración de VarnokOrbiT.</translation>
    </message>
    <message>
        <source>No accounts match</source>
        <translation>Ninguna cuenta coincide</translation>
    </message>
    <message>
        <source>1 account matches</source>
        <translation>1 cuenta coincide</translation>
    </message>
    <message numerus="yes">
        <source>%n accounts match</source>
        <translation>
            <numerusform>%n cuenta coincide</numerusform>
            <numerusform>%n cuentas coinciden</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>ScreenScanner</name>
    <message>
        <source>This computer did not let the app read the screen.</source>
        <translation>Este ordenador no permitió que la app leyera la pantalla.</translation>
    </message>
</context>
<context>
    <name>Sheet</name>
    <message>
        <source>Close</source>
        <translation>Cerrar</translation>
    </message>
</context>
</TS>
