<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ar" sourcelanguage="en">
<context>
    <name>AccountRow</name>
    <message>
        <source>Edit</source>
        <translation>تعديل</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>إزالة</translation>
    </message>
</context>
<context>
    <name>AccountStore</name>
    <message>
        <source>Saved accounts could not be read. They have not been changed.</source>
        <translation>تعذّرت قراءة الحسابات المحفوظة. لم يتم تغييرها.</translation>
    </message>
    <message>
        <source>This change could not be saved on this device.</source>
        <translation>تعذّر حفظ هذا التغيير على هذا الجهاز.</translation>
    </message>
    <message>
        <source>Another program removed these accounts from this device. Your next change saves them again.</source>
        <translation>أزال برنامج آخر هذه الحسابات من هذا الجهاز. سيحفظها تغييرك التالي من جديد.</translation>
    </message>
</context>
<context>
    <name>AddAccountSheet</name>
    <message>
        <source>Setup key</source>
        <translation>مفتاح الإعداد</translation>
    </message>
    <message>
        <source>Type the key shown under the QR code, or paste the otpauth link.</source>
        <translation>اكتب المفتاح الظاهر أسفل رمز QR، أو الصق رابط otpauth.</translation>
    </message>
    <message>
        <source>Account name</source>
        <translation>اسم الحساب</translation>
    </message>
    <message>
        <source>Add this account</source>
        <translation>إضافة هذا الحساب</translation>
    </message>
</context>
<context>
    <name>ContentView</name>
    <message>
        <source>No accounts match</source>
        <translation>لا توجد حسابات مطابقة</translation>
    </message>
    <message>
        <source>Opening your accounts…</source>
        <translation>جارٍ فتح حساباتك…</translation>
    </message>
    <message>
        <source>Scan QR code</source>
        <translation>مسح رمز QR</translation>
    </message>
    <message>
        <source>Enter a setup key</source>
        <translation>إدخال مفتاح الإعداد</translation>
    </message>
</context>
<context>
    <name>EditAccountSheet</name>
    <message>
        <source>Edit account</source>
        <translation>تعديل الحساب</translation>
    </message>
    <message>
        <source>Change the name, or remove this account and scan the computer again.</source>
        <translation>غيّر الاسم، أو أزل هذا الحساب وامسح الرمز على الكمبيوتر مرة أخرى.</translation>
    </message>
    <message>
        <source>Account name</source>
        <translation>اسم الحساب</translation>
    </message>
    <message>
        <source>Save name</source>
        <translation>حفظ الاسم</translation>
    </message>
    <message>
        <source>Remove this account</source>
        <translation>إزالة هذا الحساب</translation>
    </message>
</context>
<context>
    <name>EmptyState</name>
    <message>
        <source>Point the camera at the QR code in Admin.</source>
        <translation>وجّه الكاميرا نحو رمز QR في Admin.</translation>
    </message>
</context>
<context>
    <name>FindField</name>
    <message>
        <source>Find an account</source>
        <translation>البحث عن حساب</translation>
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
        <translation>RTL</translation>
    </message>
</context>
<context>
    <name>RemovalDialog</name>
    <message>
        <source>Remove this account?</source>
        <translation>إزالة هذا الحساب؟</translation>
    </message>
    <message>
        <source>You can scan the computer or enter the setup key again after it is removed.</source>
        <translation>يمكنك بعد إزالته مسح الرمز على الكمبيوتر أو إدخال مفتاح الإعداد مرة أخرى.</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>إزالة</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>إلغاء</translation>
    </message>
</context>
<context>
    <name>RowFace</name>
    <message>
        <source>1 second left</source>
        <translation>تبقّت ثانية واحدة</translation>
    </message>
    <message numerus="yes">
        <source>%n seconds left</source>
        <translation>
            <numerusform>لم تتبقَّ أي ثانية</numerusform>
            <numerusform>تبقّت ثانية واحدة</numerusform>
            <numerusform>تبقّت ثانيتان</numerusform>
            <numerusform>تبقّت %n ثوانٍ</numerusform>
            <numerusform>تبقّت %n ثانية</numerusform>
            <numerusform>تبقّت %n ثانية</numerusform>
        </translation>
    </message>
    <message>
        <source>code %1</source>
        <translation>الرمز %1</translation>
    </message>
    <message>
        <source>not available</source>
        <translation>غير متاح</translation>
    </message>
</context>
<context>
    <name>ScannerController</name>
    <message>
        <source>Camera access is off. Turn it on in Settings to scan a QR code.</source>
        <translation>الوصول إلى الكاميرا متوقف. شغّله من الإعدادات لمسح رمز QR.</translation>
    </message>
    <message>
        <source>This phone could not open the camera.</source>
        <translation>تعذّر على هذا الهاتف فتح الكاميرا.</translation>
    </message>
</context>
<context>
    <name>ScannerCover</name>
    <message>
        <source>Close</source>
        <translation>إغلاق</translation>
    </message>
    <message>
        <source>Setup key</source>
        <translation>مفتاح الإعداد</translation>
    </message>
    <message>
        <source>Choose the screen to share in your desktop&apos;s window</source>
        <translation>اختر الشاشة التي ستشاركها من نافذة سطح المكتب</translation>
    </message>
    <message>
        <source>Hold the QR code inside the frame</source>
        <translation>ضع رمز QR داخل الإطار</translation>
    </message>
    <message>
        <source>Show the QR code on this screen</source>
        <translation>اعرض رمز QR على هذه الشاشة</translation>
    </message>
    <message>
        <source>Read the screen again</source>
        <translation>قراءة الشاشة مرة أخرى</translation>
    </message>
</context>
<context>
    <name>ScreenHeader</name>
    <message>
        <source>Authenticator</source>
        <translation>أداة المصادقة</translation>
    </message>
    <message>
        <source>Tap a code to copy it</source>
        <translation>انقر على رمز لنسخه</translation>
    </message>
    <message>
        <source>Scan the code on the computer</source>
        <translation>امسح الرمز الظاهر على الكمبيوتر</translation>
    </message>
    <message>
        <source>This app shows the 6-digit code. You type that code on the computer. There is no PIN to enter here.</source>
        <translation>يعرض هذا التطبيق الرمز المكوّن من 6 أرقام. اكتب هذا الرمز على الكمبيوتر. لا يلزم إدخال رقم PIN هنا.</translation>
    </message>
    <message>
        <source>Copied</source>
        <translation>تم النسخ</translation>
    </message>
</context>
<context>
    <name>ScreenModel</name>
    <message>
        <source>That is not a VarnokOrbiT QR code or setup key.</source>
        <translation>هذا ليس رمز QR أو مفتاح إعداد من VarnokOrbiT.</translation>
    </message>
    <message>
        <source>No accounts match</source>
        <translation>لا توجد حسابات مطابقة</translation>
    </message>
    <message>
        <source>1 account matches</source>
        <translation>حساب واحد مطابق</translation>
    </message>
    <message numerus="yes">
        <source>%n accounts match</source>
        <translation>
            <numerusform>لا توجد حسابات مطابقة</numerusform>
            <numerusform>حساب واحد مطابق</numerusform>
            <numerusform>حسابان مطابقان</numerusform>
            <numerusform>%n حسابات مطابقة</numerusform>
            <numerusform>%n حسابًا مطابقًا</numerusform>
            <numerusform>%n حساب مطابق</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>ScreenScanner</name>
    <message>
        <source>This computer did not let the app read the screen.</source>
        <translation>لم يسمح هذا الكمبيوتر للتطبيق بقراءة الشاشة.</translation>
    </message>
</context>
<context>
    <name>Sheet</name>
    <message>
        <source>Close</source>
        <translation>إغلاق</translation>
    </message>
</context>
</TS>
