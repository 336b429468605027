# The Writer helper: drives LibreOffice Writer over UNO and answers one request a line on
# standard input, in the same protocol and with the same ops as the Word helper script.
# Every line either way is base64 of the UTF-8 bytes of one JSON object.
import base64
import ctypes
import json
import os
import re
import secrets
import signal
import stat
import subprocess
import sys
import tempfile
import time

SOFFICE = '/usr/lib/libreoffice/program/soffice.bin'
NO_DOC = 'The Writer document is not open.'
NOT_INSTALLED = ('LibreOffice Writer is not installed on this computer '
                 '(the packages libreoffice-writer and python3-uno).')
MEMORY_NAME = '.editor-settings.json'

# What the typing test switches off, as (configuration node, property, value while typing).
QUIET = []
for _name in ('ChangeDash', 'SetInetAttribute', 'ChangeAngleQuotes', 'ReplaceDoubleQuote',
              'ReplaceSingleQuote', 'TwoCapitalsAtStart', 'AddNonBreakingSpace',
              'ChangeOrdinalNumber', 'UseReplacementTable', 'CapitalAtStartSentence',
              'CorrectAccidentalCapsLock', 'TransliterateRTL'):
    QUIET.append(('/org.openoffice.Office.Common/AutoCorrect', _name, False))
for _name in ('Enable', 'ChangeDash', 'ChangeToTable', 'ChangeToBorders'):
    QUIET.append(('/org.openoffice.Office.Writer/AutoFunction/Format/ByInput', _name, False))
QUIET += [
    # A tip dialog over the new document would take the candidate's first keys.
    ('/org.openoffice.Office.Common/Misc', 'ShowTipOfTheDay', False),
    ('/org.openoffice.Office.Writer/AutoFunction/Format/ByInput/ApplyNumbering', 'Enable', False),
    ('/org.openoffice.Office.Writer/AutoFunction/Completion', 'Enable', False),
    ('/org.openoffice.Office.Linguistic/SpellChecking', 'IsSpellAuto', False),
    ('/org.openoffice.Office.Recovery/AutoSave', 'Enabled', True),
    ('/org.openoffice.Office.Recovery/AutoSave', 'TimeIntervall', 1),
]
# The kind of each setting above: the settings memory holds these and nothing else.
KINDS = {node + '.' + name: type(value) for node, name, value in QUIET}
# One remembered setting as the memory file holds it: [node, name, value].
ENTRY = re.compile(r'\[\s*"([^"\\]*)"\s*,\s*"([^"\\]*)"\s*,\s*(true|false|\d{1,9})\s*\]')
MEMORY_MAX_BYTES = 1 << 16


class Closed(Exception):
    """Writer or its document has gone: the caller must open the document again."""


def send(reply):
    data = json.dumps(reply, ensure_ascii=False, separators=(',', ':')).encode('utf-8')
    sys.stdout.buffer.write(base64.b64encode(data) + b'\r\n')
    sys.stdout.buffer.flush()


def die_with_parent():
    # A killed helper takes its Writer with it: nothing is left running behind the program.
    try:
        ctypes.CDLL('libc.so.6', use_errno=True).prctl(1, signal.SIGTERM)  # PR_SET_PDEATHSIG
    except OSError:
        pass


class Writer:
    def __init__(self, profile):
        self.profile = profile
        self.proc = None
        self.ctx = None
        self.desktop = None
        self.doc = None
        self.font_missing = False
        # key -> [node, name, value before the first change]; kept across reopen.
        self.memory = {}
        self.memory_file = None

    # --- the office process -------------------------------------------------------------
    def alive(self):
        return self.proc is not None and self.proc.poll() is None

    def start(self):
        if self.alive() and self.desktop is not None:
            return
        # An office that runs without a bridge to it is of no use: a second one on the same
        # profile would only hand its arguments over to it.
        self.kill_office()
        if not os.path.exists(SOFFICE):
            raise RuntimeError(NOT_INSTALLED)
        try:
            import uno  # late, so that a missing python3-uno fails open, not the helper
        except ImportError:
            raise RuntimeError(NOT_INSTALLED)
        os.makedirs(self.profile, mode=0o700, exist_ok=True)
        # A named pipe with a random name: a UNO socket would let anyone who reaches the
        # port run code as the candidate.
        pipe = 'zp-writer-' + secrets.token_hex(12)
        args = [SOFFICE, '--norestore', '--nologo', '--nodefault', '--nolockcheck',
                '-env:UserInstallation=' + uno.systemPathToFileUrl(self.profile),
                '--accept=pipe,name=%s;urp;StarOffice.ComponentContext' % pipe]
        local = uno.getComponentContext()
        resolver = local.ServiceManager.createInstanceWithContext(
            'com.sun.star.bridge.UnoUrlResolver', local)
        deadline = time.monotonic() + 50
        self.proc = self.launch(args)
        # A first start on a new profile sometimes ends early with another code as well.
        early_ends = 0
        while True:
            try:
                self.ctx = resolver.resolve(
                    'uno:pipe,name=%s;urp;StarOffice.ComponentContext' % pipe)
                break
            except Exception:
                # A new profile makes the office end with 81 once it is laid out: start again.
                code = self.proc.poll()
                if code is not None and time.monotonic() < deadline and (
                        code == 81 or early_ends < 2):
                    if code != 81:
                        early_ends += 1
                    self.proc = self.launch(args)
                    continue
                if not self.alive() or time.monotonic() > deadline:
                    self.kill_office()
                    raise RuntimeError('LibreOffice Writer did not start.')
                time.sleep(0.1)
        self.desktop = self.ctx.ServiceManager.createInstanceWithContext(
            'com.sun.star.frame.Desktop', self.ctx)

    @staticmethod
    def launch(args):
        return subprocess.Popen(args, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL, preexec_fn=die_with_parent)

    def forget_office(self):
        self.doc = None
        self.desktop = None
        self.ctx = None

    def kill_office(self):
        self.forget_office()
        if self.proc is not None and self.proc.poll() is None:
            self.proc.kill()
        if self.proc is not None:
            self.proc.wait()
        self.proc = None

    # --- the candidate's settings -------------------------------------------------------
    def config(self, node):
        from com.sun.star.beans import PropertyValue
        provider = self.ctx.ServiceManager.createInstanceWithContext(
            'com.sun.star.configuration.ConfigurationProvider', self.ctx)
        arg = PropertyValue()
        arg.Name = 'nodepath'
        arg.Value = node
        return provider.createInstanceWithArguments(
            'com.sun.star.configuration.ConfigurationUpdateAccess', (arg,))

    def write_setting(self, node, name, value):
        access = self.config(node)
        access.setPropertyValue(name, value)
        access.commitChanges()

    def save_memory(self):
        if not self.memory_file:
            return
        # A new file renamed over the old: never half written, and a link planted under the
        # name is replaced, not written through.
        try:
            fd, scratch = tempfile.mkstemp(prefix=MEMORY_NAME + '.',
                                           dir=os.path.dirname(self.memory_file))
        except OSError:
            return
        try:
            with os.fdopen(fd, 'w', encoding='utf-8') as out:
                json.dump(list(self.memory.values()), out)
            os.replace(scratch, self.memory_file)
        except OSError:
            try:
                os.remove(scratch)
            except OSError:
                pass

    def load_memory(self):
        # Entry by entry, so that damage costs only the entries it hits: those stay as the office
        # has them. Only the settings this helper changes are taken, each of its own kind.
        try:
            fd = os.open(self.memory_file, os.O_RDONLY | os.O_NOFOLLOW | os.O_NONBLOCK)
        except (OSError, TypeError):
            return
        with os.fdopen(fd, 'rb') as stored:
            try:
                if not stat.S_ISREG(os.fstat(stored.fileno()).st_mode):
                    return
                text = stored.read(MEMORY_MAX_BYTES).decode('utf-8', 'replace')
            except OSError:
                return
        for node, name, raw in ENTRY.findall(text):
            key = node + '.' + name
            value = json.loads(raw)
            if KINDS.get(key) is type(value) and key not in self.memory:
                self.memory[key] = [node, name, value]

    def remember_and_set(self, node, name, value):
        try:
            key = node + '.' + name
            if key not in self.memory:
                self.memory[key] = [node, name, self.config(node).getPropertyValue(name)]
                self.save_memory()
            self.write_setting(node, name, value)
        except Exception:
            pass

    def quiet(self):
        for node, name, value in QUIET:
            self.remember_and_set(node, name, value)

    def restore(self):
        # Without a running Writer nothing can be written back; the file keeps the values.
        if not self.alive() or self.ctx is None:
            return
        for node, name, value in self.memory.values():
            try:
                self.write_setting(node, name, value)
            except Exception:
                pass
        self.memory = {}
        if self.memory_file:
            try:
                os.remove(self.memory_file)
            except OSError:
                pass

    def settings(self):
        self.start()
        out = {}
        for node, name, _ in QUIET:
            try:
                out[node + '.' + name] = self.config(node).getPropertyValue(name)
            except Exception:
                pass
        return out

    # --- the document -------------------------------------------------------------------
    def quiet_for(self, path):
        self.memory_file = os.path.join(os.path.dirname(path), MEMORY_NAME)
        # Values left by a helper that could not restore them are the candidate's real ones.
        self.load_memory()
        self.quiet()

    def open(self, req):
        import uno
        from com.sun.star.beans import PropertyValue
        path = str(req.get('path'))
        self.start()
        self.quiet_for(path)
        url = uno.systemPathToFileUrl(os.path.abspath(path))
        if os.path.exists(path):
            self.doc = self.desktop.loadComponentFromURL(url, '_blank', 0, ())
            if self.doc is None:
                raise RuntimeError('Writer could not open ' + path)
        else:
            self.doc = self.desktop.loadComponentFromURL('private:factory/swriter', '_blank', 0,
                                                         ())
            try:
                arg = PropertyValue()
                arg.Name = 'FilterName'
                arg.Value = 'MS Word 2007 XML'
                self.doc.storeAsURL(url, (arg,))
            except Exception as error:
                message = getattr(error, 'Message', '') or str(error)
                self.close_writer()
                raise RuntimeError(message)
        return self.take_up(req)

    def take_up(self, req):
        self.prepare(str(req.get('language')), str(req.get('font')))
        self.cursor_to_end()
        self.focus()
        return {'ok': True, 'hwnd': self.handle(), 'fontMissing': self.font_missing}

    def find(self, req):
        # The document as the candidate opened it again in this helper's Writer, by its path.
        import uno
        path = str(req.get('path'))
        if not self.alive() or self.desktop is None:
            raise Closed(NO_DOC)
        wanted = os.path.realpath(path)
        components = self.desktop.getComponents().createEnumeration()
        while components.hasMoreElements():
            component = components.nextElement()
            try:
                url = component.getURL()
                same = url.startswith('file:') and os.path.realpath(
                    uno.fileUrlToSystemPath(url)) == wanted
            except Exception:
                same = False
            if same:
                self.doc = component
                self.quiet_for(path)
                return self.take_up(req)
        raise Closed(NO_DOC)

    def prepare(self, language, font):
        from com.sun.star.lang import Locale
        from com.sun.star.style import LineSpacing
        self.font_missing = False
        try:
            style = self.doc.getStyleFamilies().getByName('ParagraphStyles').getByName(
                'Standard')
            if language.lower() == 'nepali' and font.lower() == 'preeti':
                self.font_missing = not self.has_font('Preeti')
                style.CharLocale = Locale('en', 'US', '')
                style.CharFontName = 'Preeti'
                style.CharHeight = 16
            elif language.lower() == 'nepali':
                style.CharLocale = Locale('ne', 'NP', '')
                style.CharLocaleComplex = Locale('ne', 'NP', '')
                style.CharFontName = 'Noto Sans Devanagari'
                style.CharFontNameComplex = 'Noto Sans Devanagari'
                style.CharHeightComplex = 15
                style.CharHeight = 15
            else:
                style.CharLocale = Locale('en', 'GB', '')
                style.CharFontName = 'Times New Roman'
                style.CharHeight = 15
            style.ParaBottomMargin = 212  # 6 pt in 1/100 mm
            spacing = LineSpacing()
            spacing.Mode = 0
            spacing.Height = 100
            style.ParaLineSpacing = spacing
        except Exception:
            pass
        # Neither maximised nor minimised, so that the exam window can place it.
        try:
            window = self.window()
            window.IsMinimized = False
            window.IsMaximized = False
        except Exception:
            pass

    def cursor_to_end(self):
        # A reopened document goes on after what was typed, not before it.
        try:
            self.doc.getCurrentController().getViewCursor().gotoEnd(False)
        except Exception:
            pass

    def has_font(self, name):
        try:
            window = self.doc.getCurrentController().getFrame().getContainerWindow()
            device = window.getToolkit().createScreenCompatibleDevice(1, 1)
            return any(f.Name.lower() == name.lower() for f in device.getFontDescriptors())
        except Exception:
            return False

    def need_doc(self):
        if self.doc is None:
            raise Closed(NO_DOC)
        if not self.alive():
            raise Closed('LibreOffice Writer was closed.')

    def window(self):
        return self.doc.getCurrentController().getFrame().getContainerWindow()

    def handle(self):
        try:
            info = self.window().getWindowHandle(tuple([0] * 16), 6)  # SYSTEM_XWINDOW
            return int(info.WindowHandle)
        except Exception:
            return 0

    def focus(self):
        try:
            window = self.window()
            window.setVisible(True)
            window.toFront()
            window.setFocus()
        except Exception:
            pass

    def text(self):
        self.need_doc()
        # Word separates paragraphs with its paragraph mark; so does this helper.
        paragraphs = []
        enum = self.doc.getText().createEnumeration()
        while enum.hasMoreElements():
            paragraphs.append(enum.nextElement().getString())
        return {'ok': True, 'text': '\r'.join(paragraphs), 'saved': not self.doc.isModified()}

    def type(self, text):
        from com.sun.star.text.ControlCharacter import PARAGRAPH_BREAK
        self.need_doc()
        cursor = self.doc.getCurrentController().getViewCursor()
        body = self.doc.getText()
        parts = text.replace('\r\n', '\r').replace('\n', '\r').split('\r')
        for index, part in enumerate(parts):
            if index:
                body.insertControlCharacter(cursor, PARAGRAPH_BREAK, False)
            if part:
                body.insertString(cursor, part, False)

    def save(self):
        self.need_doc()
        if self.doc.isModified():
            self.doc.store()

    def close_writer(self):
        try:
            self.restore()
        except Exception:
            pass
        if self.doc is not None:
            try:
                self.doc.close(True)
            except Exception:
                pass
        self.doc = None
        if self.alive() and self.desktop is not None:
            try:
                # Documents the candidate opened in the same Writer stay open.
                if not self.desktop.getComponents().createEnumeration().hasMoreElements():
                    self.desktop.terminate()
                    self.proc.wait(timeout=20)
            except Exception:
                pass
        if self.proc is not None and self.proc.poll() is not None:
            self.proc = None
        self.forget_office()

    def shut_down(self):
        self.close_writer()
        # The helper never leaves a Writer of its own behind.
        if self.proc is not None:
            self.kill_office()


def is_closed(error, writer):
    if isinstance(error, Closed) or not writer.alive():
        return True
    if isinstance(error, (BrokenPipeError, ConnectionError)):
        return True
    # UNO's exception classes are named by their full type name
    # (com.sun.star.lang.DisposedException), and the message need not say "disposed".
    for kind in type(error).__mro__:
        if kind.__name__.rsplit('.', 1)[-1] == 'DisposedException':
            return True
    return 'disposed' in str(error).lower()


def handle(writer, req):
    op = str(req.get('op'))
    if op == 'open':
        return writer.open(req)
    if op == 'reopen':
        # The old document is dropped unclosed; the settings memory stays. A Writer that still
        # answers is used again, any other is replaced.
        writer.doc = None
        try:
            writer.desktop.getComponents()
        except Exception:
            writer.kill_office()
        try:
            return writer.open(req)
        except Exception as error:
            # A Writer the candidate quit may still answer while it ends, and then drop the
            # open half way: a new one opens the document.
            if not is_closed(error, writer):
                raise
            writer.kill_office()
            return writer.open(req)
    if op == 'find':
        return writer.find(req)
    if op == 'text':
        return writer.text()
    if op == 'save':
        writer.save()
        return {'ok': True}
    if op == 'focus':
        writer.need_doc()
        writer.focus()
        return {'ok': True, 'hwnd': writer.handle()}
    if op == 'handle':
        writer.need_doc()
        return {'ok': True, 'hwnd': writer.handle()}
    if op == 'type':
        writer.type(str(req.get('text', '')))
        return {'ok': True}
    if op == 'settings':
        return {'ok': True, 'settings': writer.settings()}
    if op in ('close', 'exit'):
        had = writer.doc is not None
        writer.close_writer()
        if op == 'exit' and not had:
            raise Closed(NO_DOC)
        return {'ok': True}
    return {'ok': False, 'error': 'unknown request ' + op, '_plain': True}


def main():
    profile = None
    if '--profile' in sys.argv:
        profile = sys.argv[sys.argv.index('--profile') + 1]
    if not profile:
        profile = os.path.join(os.path.expanduser('~'), '.local', 'share', 'writer-helper')
    writer = Writer(profile)
    send({'id': 0, 'ok': True, 'ready': True})
    while True:
        line = sys.stdin.buffer.readline()
        if not line:
            break
        line = line.strip()
        if not line:
            continue
        rid = 0
        op = None
        try:
            req = json.loads(base64.b64decode(line, validate=True).decode('utf-8'))
            rid = int(req.get('id', 0))
            op = req.get('op')
            reply = handle(writer, req)
            reply.pop('_plain', None)
            reply['id'] = rid
            send(reply)
        except Exception as error:
            message = getattr(error, 'Message', '') or str(error) or type(error).__name__
            send({'id': rid, 'ok': False, 'error': message,
                  'closed': is_closed(error, writer), 'hresult': 0})
        if op == 'exit':
            break
    writer.shut_down()


if __name__ == '__main__':
    main()
