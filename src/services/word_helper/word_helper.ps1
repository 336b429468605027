# The Word helper: drives Word over COM and answers one request a line on standard input.
# Every line either way is base64 of the UTF-8 bytes of one JSON object.
$ErrorActionPreference = 'Stop'
$ProgressPreference = 'SilentlyContinue'
$utf8 = New-Object Text.UTF8Encoding $false
[Console]::OutputEncoding = $utf8

$script:word = $null
$script:doc = $null
$script:path = $null
$script:fontMissing = $false
# The candidate's settings as they were before this helper changed them, by "prefix.name".
$script:memory = [ordered]@{}
# Its copy on disk, for the helper after a killed one.
$script:memoryFile = $null
$script:noDoc = 'The Word document is not open.'
# Word refuses calls while it is busy (still starting, a dialog open): RPC_E_CALL_REJECTED and
# RPC_E_SERVERCALL_RETRYLATER. A refused call was not carried out, so it is safe to make again.
$script:busyCodes = @(-2147418111, -2147417846)
$script:busyTries = 4
$script:busyPauseMs = 200
# Word's first start (its privacy notice, activation, an update) refuses calls for far longer: an
# open keeps trying until this much time has passed, well inside the program's time-out for it.
$script:openBusyMs = 40000
$script:busyUntil = $null
$script:busyText = 'Close the message in Word and try again.'

function Send($reply) {
    $json = ConvertTo-Json -InputObject $reply -Compress -Depth 4
    [Console]::Out.WriteLine([Convert]::ToBase64String($utf8.GetBytes($json)))
    [Console]::Out.Flush()
}

function Reply($id, $reply) {
    $reply['id'] = $id
    Send $reply
}

function Is-Busy($record) {
    $e = $record.Exception
    while ($e) {
        if ($script:busyCodes -contains [int]$e.HResult) { return $true }
        $e = $e.InnerException
    }
    return $false
}

# What the candidate reads of a failure: what to do while Word is busy, else Word's own words.
function Error-Text($record) {
    if (Is-Busy $record) { return $script:busyText }
    $e = $record.Exception
    if ($e.InnerException) { return $e.InnerException.Message }
    return $e.Message
}

# Runs the call, again after a growing pause while Word is busy (a few tries, or within an open
# until its deadline); any other error, or the last refusal, goes to the caller.
function Retry-Busy([scriptblock]$call) {
    $pause = $script:busyPauseMs
    $try = 1
    while ($true) {
        try {
            return (& $call)
        } catch {
            $more = $try -lt $script:busyTries
            if ($script:busyUntil) { $more = [DateTime]::UtcNow.AddMilliseconds($pause) -lt $script:busyUntil }
            if (-not $more -or -not (Is-Busy $_)) { throw }
            Start-Sleep -Milliseconds $pause
            $pause = [Math]::Min($pause * 2, 2000)
            $try = $try + 1
        }
    }
}

function Owner($prefix) {
    if ($prefix -eq 'Options') { return $script:word.Options }
    return $script:word.AutoCorrect
}

function Is-Link($f) { [IO.File]::GetAttributes($f) -band 1024 }

# Written whole, then moved into place; never through a link.
function Save-Memory {
    $f = $script:memoryFile
    if (-not $f) { return }
    $t = "$f.$([Guid]::NewGuid())"
    try {
        [IO.File]::WriteAllText($t, (ConvertTo-Json @($script:memory.Values) -Compress), $utf8)
        try { if (Is-Link $f) { [IO.File]::Delete($f) } } catch {}
        if ([IO.File]::Exists($f)) { [IO.File]::Replace($t, $f, $null) } else { [IO.File]::Move($t, $f) }
    } catch {}
    try { [IO.File]::Delete($t) } catch {}
}

# Entry by entry (damage costs what it hits), only what Quiet-Word sets.
function Load-Memory {
    try {
        if (Is-Link $script:memoryFile) { return }
        foreach ($m in [regex]::Matches([IO.File]::ReadAllText($script:memoryFile), '\{[^{}]*\}')) {
            try {
                $e = $m.Value | ConvertFrom-Json
                $k = $e.prefix + '.' + $e.name
                if ($script:quiet.Contains($k) -and -not $script:memory.Contains($k) -and
                    $e.value -is $script:quiet[$k].GetType()) {
                    $script:memory[$k] = @{ prefix = $e.prefix; name = $e.name; value = $e.value }
                }
            } catch {}
        }
    } catch {}
}

function Remember-And-Set($prefix, $name, $value) {
    try {
        $owner = Retry-Busy { Owner $prefix }
        $key = $prefix + '.' + $name
        if (-not $script:memory.Contains($key)) {
            $old = Retry-Busy { $owner.$name }
            $script:memory[$key] = @{ prefix = $prefix; name = $name; value = $old }
            Save-Memory
        }
        Retry-Busy { $owner.$name = $value }
    } catch {}
}

function Restore-Settings {
    # Without Word the file keeps the values for the next start.
    if (-not $script:word) { return }
    foreach ($key in @($script:memory.Keys)) {
        $e = $script:memory[$key]
        try {
            $owner = Retry-Busy { Owner $e.prefix }
            Retry-Busy { $owner.($e.name) = $e.value }
        } catch {}
    }
    $script:memory = [ordered]@{}
    try { [IO.File]::Delete($script:memoryFile) } catch {}
}

# What the test sets, by "prefix.name".
$script:quiet = [ordered]@{}
foreach ($n in @('AutoFormatAsYouTypeReplaceQuotes', 'AutoFormatAsYouTypeReplaceSymbols',
    'AutoFormatAsYouTypeReplaceOrdinals', 'AutoFormatAsYouTypeReplaceFractions',
    'AutoFormatAsYouTypeReplaceHyperlinks', 'AutoFormatAsYouTypeReplacePlainTextEmphasis',
    'AutoFormatAsYouTypeApplyBulletedLists', 'AutoFormatAsYouTypeApplyNumberedLists',
    'AutoFormatAsYouTypeApplyHeadings', 'AutoFormatAsYouTypeApplyBorders',
    'AutoFormatAsYouTypeApplyTables', 'AutoFormatAsYouTypeDefineStyles',
    'AutoFormatAsYouTypeFormatListItemBeginning', 'AutoFormatAsYouTypeApplyFirstIndents',
    'AutoFormatAsYouTypeApplyDates', 'CheckSpellingAsYouType', 'CheckGrammarAsYouType',
    'CheckGrammarWithSpelling', 'ContextualSpeller')) { $script:quiet["Options.$n"] = $false }
$script:quiet['Options.SaveInterval'] = 1
foreach ($n in @('ReplaceText', 'CorrectSentenceCaps', 'CorrectDays', 'CorrectInitialCaps',
    'CorrectCapsLock', 'CorrectTableCells', 'CorrectHangulAndAlphabet',
    'CorrectKeyboardSetting', 'ReplaceTextFromSpellingChecker')) { $script:quiet["AutoCorrect.$n"] = $false }

function Quiet-Word {
    foreach ($k in $script:quiet.Keys) { $p, $n = $k.Split('.'); Remember-And-Set $p $n $script:quiet[$k] }
}

function Window-Handle {
    try { return [int64](Retry-Busy { $script:doc.ActiveWindow.Hwnd }) } catch { return [int64]0 }
}

function Prepare-Doc($language, $font) {
    $script:fontMissing = $false
    try { $script:doc.ShowSpellingErrors = $false } catch {}
    try { $script:doc.ShowGrammaticalErrors = $false } catch {}
    try {
        $style = $script:doc.Styles.Item(-1)
        $style.NoProofing = $true
        if ($language -eq 'nepali' -and $font -eq 'preeti') {
            $script:fontMissing = $true
            try {
                foreach ($n in $script:word.FontNames) {
                    if ([string]$n -eq 'Preeti') { $script:fontMissing = $false }
                }
            } catch { $script:fontMissing = $true }
            $style.LanguageID = 1033
            $style.Font.Name = 'Preeti'
            $style.Font.Size = 16
        } elseif ($language -eq 'nepali') {
            $style.LanguageID = 1121
            $style.LanguageIDOther = 1121
            $style.Font.Name = 'Nirmala UI'
            $style.Font.NameBi = 'Nirmala UI'
            $style.Font.SizeBi = 15
            $style.Font.Size = 15
        } else {
            $style.LanguageID = 2057
            $style.Font.Name = 'Times New Roman'
            $style.Font.Size = 15
        }
        $style.ParagraphFormat.SpaceAfter = 6
        $style.ParagraphFormat.LineSpacingRule = 0
    } catch {}
    try { $script:doc.Content.NoProofing = $true } catch {}
    try { $script:doc.ActiveWindow.View.Type = 3 } catch {}
    try { $script:doc.ActiveWindow.WindowState = 0 } catch {}
}

function Release-Com {
    $script:doc = $null
    $script:word = $null
    [GC]::Collect()
    [GC]::WaitForPendingFinalizers()
}

function Close-Word {
    Restore-Settings
    if ($script:doc) { try { [void]$script:doc.Close(-1) } catch {} }
    if ($script:word) {
        try { if ($script:word.Documents.Count -eq 0) { [void]$script:word.Quit() } } catch {}
    }
    Release-Com
}

function Open-Word($req) {
    # Until the next request, Word may stay busy this long (see Retry-Busy).
    $script:busyUntil = [DateTime]::UtcNow.AddMilliseconds($script:openBusyMs)
    # Word keeps and shows the path as given: Windows' own separators.
    $p = [IO.Path]::GetFullPath([string]$req.path)
    $script:path = $p
    $script:memoryFile = [IO.Path]::Combine([IO.Path]::GetDirectoryName($p), '.editor-settings.json')
    if (-not $script:doc) { $script:word = New-Object -ComObject Word.Application }
    Retry-Busy { $script:word.Visible = $true }
    try { Retry-Busy { $script:word.DisplayAlerts = 0 } } catch {}
    # Values a killed helper left are the candidate's real ones.
    Load-Memory
    Quiet-Word
    if ($script:doc) {
    } elseif (Test-Path -LiteralPath $p) {
        $script:doc = Retry-Busy { $script:word.Documents.Open($p) }
    } else {
        $script:doc = Retry-Busy { $script:word.Documents.Add() }
        try {
            # 12: wdFormatXMLDocument, as the name says; Word's default format may be .doc.
            Retry-Busy { [void]$script:doc.SaveAs2($p, 12) }
        } catch {
            $message = Error-Text $_
            Close-Word
            throw $message
        }
    }
    try { Retry-Busy { [void]$script:doc.Activate() } } catch {}
    Prepare-Doc ([string]$req.language) ([string]$req.font)
    # A reopened document goes on after what was typed (6: wdStory), not before it.
    try { Retry-Busy { [void]$script:doc.ActiveWindow.Selection.EndKey(6) } } catch {}
    return @{ ok = $true; hwnd = (Window-Handle); fontMissing = $script:fontMissing }
}

# The document the candidate opened again.
function Find-Doc($req) {
    $p = [IO.Path]::GetFullPath([string]$req.path)
    $r = $null
    try { $r = [Runtime.InteropServices.Marshal]::GetActiveObject('Word.Application') } catch {}
    foreach ($w in @($script:word, $r)) {
        try {
            foreach ($d in @(Retry-Busy { $w.Documents })) {
                if ([string]$d.FullName -eq $p) { $script:word = $w; $script:doc = $d; return Open-Word $req }
            }
        } catch {}
    }
    throw $script:noDoc
}

function Need-Doc {
    if (-not $script:doc) { throw $script:noDoc }
}

Send @{ id = 0; ok = $true; ready = $true }
foreach ($line in $input) {
    if ([string]::IsNullOrWhiteSpace($line)) { continue }
    $id = 0
    $leave = $false
    $script:busyUntil = $null
    try {
        $req = $utf8.GetString([Convert]::FromBase64String($line.Trim())) | ConvertFrom-Json
        $id = [int]$req.id
        $op = [string]$req.op
        switch ($op) {
            'open' { $script:doc = $null; Reply $id (Open-Word $req) }
            'reopen' {
                # The old Word is gone; its settings memory is kept and goes to the new one.
                try { Release-Com } catch {}
                Reply $id (Open-Word $req)
            }
            'find' { Reply $id (Find-Doc $req) }
            'text' {
                Need-Doc
                $text = Retry-Busy { [string]$script:doc.Content.Text }
                if ($text.EndsWith("`r")) { $text = $text.Substring(0, $text.Length - 1) }
                $saved = Retry-Busy { [bool]$script:doc.Saved }
                Reply $id @{ ok = $true; text = $text; saved = $saved }
            }
            'save' {
                Need-Doc
                Retry-Busy { if (-not $script:doc.Saved) { [void]$script:doc.Save() } }
                Reply $id @{ ok = $true }
            }
            'focus' {
                Need-Doc
                try { Retry-Busy { [void]$script:doc.Activate() } } catch {}
                Reply $id @{ ok = $true; hwnd = (Window-Handle) }
            }
            'handle' {
                Need-Doc
                Reply $id @{ ok = $true; hwnd = (Window-Handle) }
            }
            'type' {
                Need-Doc
                Retry-Busy { [void]$script:word.Selection.TypeText([string]$req.text) }
                Reply $id @{ ok = $true }
            }
            'close' {
                Close-Word
                Reply $id @{ ok = $true }
            }
            'exit' {
                $leave = $true
                $had = [bool]$script:doc
                Close-Word
                if (-not $had) { throw $script:noDoc }
                Reply $id @{ ok = $true }
            }
            default { Reply $id @{ ok = $false; error = "unknown request $op" } }
        }
    } catch {
        $e = $_.Exception
        $hr = 0
        $message = Error-Text $_
        try {
            if ($e.InnerException) { $hr = [int]$e.InnerException.HResult } else { $hr = [int]$e.HResult }
        } catch {}
        $closed = ($hr -eq -2147023174) -or ($hr -eq -2147417848) -or ($hr -eq -2147023170) -or
            ($message -eq $script:noDoc)
        Send @{ id = $id; ok = $false; error = $message; closed = $closed; hresult = $hr }
    }
    if ($leave) { break }
}
$script:busyUntil = $null
Close-Word
