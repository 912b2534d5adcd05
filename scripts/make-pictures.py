#!/usr/bin/env python3
"""Writes the theme's glyph pictures (SVG) from one set of drawings.

Every drawing is made on a 24 x 24 grid; each family of pictures (side-bar buttons, the add-source
list, the source rows, the source icons of the theme, the platform marks) puts it in its own size
and in the colour of each state. Run it from anywhere after changing a drawing; it rewrites the
files in place:  python3 scripts/make-pictures.py
"""
import math
import os

TOP = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), '..'))

# A drawing is SVG elements on the 24 x 24 grid; "{s}" marks a stroked element, "{f}" a filled one.
S = '{s}'
F = '{f}'


def gear(cx, cy, outer, inner, teeth):
    points = []
    step = 2 * math.pi / teeth
    for i in range(teeth):
        a = i * step
        for angle, radius in ((a - step * 0.18, outer), (a + step * 0.18, outer),
                              (a + step * 0.32, inner), (a + step * 0.68, inner)):
            points.append('%.2f %.2f' % (cx + radius * math.cos(angle), cy + radius * math.sin(angle)))
    return 'M' + ' L'.join(points) + 'Z'


GLYPHS = {
    # ---- side bar and frame
    'chat': [f'<path d="M4 5h16a1.5 1.5 0 0 1 1.5 1.5v9A1.5 1.5 0 0 1 20 17h-9l-4.5 3.5V17H4a1.5 1.5 0 0 1-1.5-1.5v-9A1.5 1.5 0 0 1 4 5z" {S}/>',
             f'<circle cx="8" cy="11" r="1.2" {F}/>', f'<circle cx="12" cy="11" r="1.2" {F}/>',
             f'<circle cx="16" cy="11" r="1.2" {F}/>'],
    'bell': [f'<path d="M6 16.5V11a6 6 0 0 1 12 0v5.5l1.5 1.5h-15z" {S}/>', f'<path d="M10 20.5a2 2 0 0 0 4 0" {S}/>'],
    'camera': [f'<rect x="2.5" y="6.5" width="13.5" height="11" rx="2" {S}/>', f'<path d="M16 10.5l5.5-3v9l-5.5-3z" {S}/>'],
    'virtualcamera': [f'<rect x="2.5" y="6.5" width="13.5" height="11" rx="2" {S}/>', f'<path d="M16 10.5l5.5-3v9l-5.5-3z" {S}/>',
                      f'<path d="M7.5 9.5l4 2.5-4 2.5z" {F}/>'],
    'sparkle': [f'<path d="M11 3l1.9 5.6L18.5 10.5l-5.6 1.9L11 18l-1.9-5.6L3.5 10.5l5.6-1.9z" {S}/>',
                f'<path d="M18.5 15v6M15.5 18h6" {S}/>'],
    'person-frame': [f'<rect x="3" y="4" width="18" height="16" rx="2" {S}/>', f'<circle cx="12" cy="10" r="2.8" {S}/>',
                     f'<path d="M6.8 20a5.2 5.2 0 0 1 10.4 0" {S}/>'],
    'pen': [f'<path d="M4 20l1-4.5L15.5 5a2.1 2.1 0 0 1 3 0l.5.5a2.1 2.1 0 0 1 0 3L8.5 19z" {S}/>', f'<path d="M13.5 7l3.5 3.5" {S}/>'],
    'sticker': [f'<path d="M5 3.5h10l5.5 5.5v10a1.5 1.5 0 0 1-1.5 1.5H5A1.5 1.5 0 0 1 3.5 19V5A1.5 1.5 0 0 1 5 3.5z" {S}/>',
                f'<path d="M15 3.5V9h5.5" {S}/>', f'<path d="M8.5 14a4 4 0 0 0 7 0" {S}/>',
                f'<circle cx="9" cy="10" r="1.1" {F}/>', f'<circle cx="13" cy="10" r="1.1" {F}/>'],
    'frames': [f'<rect x="7" y="3" width="14" height="12" rx="2" {S}/>', f'<path d="M4 8v11a2 2 0 0 0 2 2h11" {S}/>',
               f'<path d="M12 6.5l4.5 2.5-4.5 2.5z" {F}/>'],
    'note': [f'<path d="M9 18V6l10-2.2v12" {S}/>', f'<circle cx="6.8" cy="18" r="2.3" {S}/>', f'<circle cx="16.8" cy="15.8" r="2.3" {S}/>'],
    'phone': [f'<rect x="6.5" y="2.5" width="11" height="19" rx="2.2" {S}/>', f'<path d="M10.5 18.5h3" {S}/>'],
    'studio': [f'<rect x="2" y="6" width="8.5" height="9" rx="1.2" {S}/>', f'<rect x="13.5" y="6" width="8.5" height="9" rx="1.2" {S}/>',
               f'<path d="M8 19.5h8M13.5 17.5l2.5 2-2.5 2" {S}/>'],
    'resolution': [f'<rect x="2.5" y="4" width="19" height="13" rx="1.5" {S}/>', f'<path d="M9 20.5h6M12 17v3.5" {S}/>',
                   f'<path d="M6.5 10.5v-3h3M17.5 10.5v3h-3" {S}/>'],
    'help': [f'<circle cx="12" cy="12" r="9" {S}/>', f'<path d="M9.4 9.3a2.7 2.7 0 1 1 3.8 2.5c-.8.4-1.2 1-1.2 1.8v.6" {S}/>',
             f'<circle cx="12" cy="17" r="1.1" {F}/>'],
    'gear': [f'<path d="{gear(12, 12, 9.5, 7, 8)}" {S}/>', f'<circle cx="12" cy="12" r="3" {S}/>'],
    'arrow-right': [f'<path d="M4 12h15M13.5 6.5L19 12l-5.5 5.5" {S}/>'],
    'plus': [f'<path d="M12 5v14M5 12h14" {S}/>'],
    'minus': [f'<path d="M5 12h14" {S}/>'],
    'cross': [f'<path d="M6.5 6.5l11 11M17.5 6.5l-11 11" {S}/>'],
    # ---- source types
    'mic': [f'<rect x="9" y="3" width="6" height="11" rx="3" {S}/>', f'<path d="M5.5 11a6.5 6.5 0 0 0 13 0" {S}/>',
            f'<path d="M12 17.5V21M8.5 21h7" {S}/>'],
    'speaker': [f'<path d="M3.5 9.5H7L11.5 5.5v13L7 14.5H3.5z" {S}/>', f'<path d="M15 9a4 4 0 0 1 0 6M17.8 6.3a7.8 7.8 0 0 1 0 11.4" {S}/>'],
    'app-audio': [f'<rect x="2.5" y="4" width="19" height="16" rx="2" {S}/>', f'<path d="M2.5 8h19" {S}/>',
                  f'<path d="M11.5 17v-5.5l5-1.2V16" {S}/>', f'<circle cx="10" cy="17" r="1.5" {F}/>',
                  f'<circle cx="15" cy="16" r="1.5" {F}/>'],
    'capture-card': [f'<rect x="2.5" y="7" width="19" height="10" rx="2" {S}/>', f'<circle cx="7.5" cy="12" r="1.8" {S}/>',
                     f'<circle cx="12" cy="12" r="1.8" {S}/>', f'<path d="M16 10.5h2.5M16 13.5h2.5" {S}/>'],
    'globe': [f'<circle cx="12" cy="12" r="9" {S}/>', f'<path d="M3 12h18" {S}/>', f'<ellipse cx="12" cy="12" rx="4" ry="9" {S}/>'],
    'webcam': [f'<circle cx="12" cy="10" r="6.5" {S}/>', f'<circle cx="12" cy="10" r="2.3" {S}/>', f'<path d="M7.5 21h9M12 16.5V21" {S}/>'],
    'palette': [f'<path d="M12 3a9 9 0 1 0 0 18c1.2 0 1.8-.8 1.8-1.7 0-1-.8-1.4-.8-2.3 0-.9.8-1.6 1.8-1.6H17a4 4 0 0 0 4-4C21 6.8 17 3 12 3z" {S}/>',
                f'<circle cx="7.5" cy="11" r="1.3" {F}/>', f'<circle cx="10" cy="7" r="1.3" {F}/>', f'<circle cx="14.8" cy="7" r="1.3" {F}/>'],
    'shapes': [f'<rect x="3.5" y="3.5" width="7.5" height="7.5" rx="1" {S}/>', f'<circle cx="16.75" cy="7.25" r="3.75" {S}/>',
               f'<path d="M7.25 13.5l4 7h-8z" {S}/>', f'<rect x="13" y="13.5" width="7.5" height="7" rx="1" {S}/>'],
    'gamepad': [f'<path d="M7 7.5h10a4 4 0 0 1 3.9 4.8l-.8 3.8a2.4 2.4 0 0 1-4.2 1L14.5 15.5h-5l-1.4 1.6a2.4 2.4 0 0 1-4.2-1l-.8-3.8A4 4 0 0 1 7 7.5z" {S}/>',
                f'<path d="M8 10.5v3M6.5 12h3" {S}/>', f'<circle cx="15.5" cy="11" r="1.1" {F}/>', f'<circle cx="17.5" cy="13" r="1.1" {F}/>'],
    'folder': [f'<path d="M3 7a2 2 0 0 1 2-2h4l2 2h8a2 2 0 0 1 2 2v8a2 2 0 0 1-2 2H5a2 2 0 0 1-2-2z" {S}/>'],
    'picture': [f'<rect x="3" y="5" width="18" height="14" rx="2" {S}/>', f'<circle cx="8.5" cy="10" r="1.8" {S}/>',
                f'<path d="M3.5 17.5l5-5 4 4 3-3 5 5" {S}/>'],
    'play-frame': [f'<rect x="3" y="5" width="18" height="14" rx="2" {S}/>', f'<path d="M10 9l5 3-5 3z" {F}/>'],
    'monitor': [f'<rect x="3" y="4" width="18" height="12" rx="1.5" {S}/>', f'<path d="M9 20h6M12 16v4" {S}/>'],
    'waves': [f'<circle cx="12" cy="12" r="2" {F}/>', f'<path d="M8.2 8.2a5.4 5.4 0 0 0 0 7.6M15.8 8.2a5.4 5.4 0 0 1 0 7.6" {S}/>',
              f'<path d="M5.3 5.3a9.5 9.5 0 0 0 0 13.4M18.7 5.3a9.5 9.5 0 0 1 0 13.4" {S}/>'],
    'puzzle': [f'<path d="M8.5 4.5h3a1.75 1.75 0 1 1 3.5 0h3a1 1 0 0 1 1 1v3a1.75 1.75 0 1 1 0 3.5v3a1 1 0 0 1-1 1h-3a1.75 1.75 0 1 0-3.5 0h-3a1 1 0 0 1-1-1v-3a1.75 1.75 0 1 0 0-3.5v-3a1 1 0 0 1 1-1z" {S}/>'],
    'layers': [f'<path d="M12 3.5l9 4.5-9 4.5L3 8z" {S}/>', f'<path d="M3 12l9 4.5 9-4.5" {S}/>', f'<path d="M3 16l9 4.5 9-4.5" {S}/>'],
    'slides': [f'<rect x="7" y="3" width="14" height="12" rx="1.5" {S}/>', f'<path d="M4 7.5V19a2 2 0 0 0 2 2h11" {S}/>',
               f'<path d="M8 13l3.5-3.5 3 3 2-2 3.5 3.5" {S}/>'],
    'letter-t': [f'<path d="M5 7V4.5h14V7M12 4.5v15M9 19.5h6" {S}/>'],
    'moving-t': [f'<path d="M9 7V4.5h11V7M14.5 4.5v15M12 19.5h5" {S}/>', f'<path d="M2.5 9h4M2 13h5M2.5 17h4" {S}/>'],
    'clock': [f'<circle cx="12" cy="13" r="8" {S}/>', f'<path d="M12 9v4l2.8 2M9.5 2.5h5" {S}/>'],
    # ---- the source rows' switches
    'eye': [f'<path d="M2.5 12S6 5.5 12 5.5 21.5 12 21.5 12 18 18.5 12 18.5 2.5 12 2.5 12z" {S}/>', f'<circle cx="12" cy="12" r="3" {S}/>'],
    'eye-off': [f'<path d="M4.5 8.5C3.2 10.2 2.5 12 2.5 12S6 18.5 12 18.5c1.6 0 3-.4 4.2-1.1M9 6c1-.3 1.9-.5 3-.5 6 0 9.5 6.5 9.5 6.5s-.8 1.6-2.3 3.2" {S}/>',
                f'<path d="M4 4l16 16" {S}/>'],
    'lock': [f'<rect x="5" y="10.5" width="14" height="10" rx="2" {S}/>', f'<path d="M8 10.5V7.5a4 4 0 0 1 8 0v3" {S}/>'],
    'unlock': [f'<rect x="5" y="10.5" width="14" height="10" rx="2" {S}/>', f'<path d="M8 10.5V7.5a4 4 0 0 1 7.7-1.5" {S}/>'],
    'window': [f'<rect x="3" y="4" width="18" height="16" rx="2" {S}/>', f'<path d="M3 8.5h18" {S}/>',
               f'<circle cx="6" cy="6.25" r=".9" {F}/>', f'<circle cx="8.6" cy="6.25" r=".9" {F}/>'],
}


def svg(glyph, size, colour, stroke=1.7, extra=''):
    parts = [p.replace('{s}', '').replace('{f}', f'fill="{colour}" stroke="none"') for p in GLYPHS[glyph]]
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{size[0]}" height="{size[1]}" viewBox="0 0 24 24">'
            f'{extra}<g fill="none" stroke="{colour}" stroke-width="{stroke}" stroke-linecap="round" '
            f'stroke-linejoin="round">{"".join(parts)}</g></svg>\n')


def write(path, text):
    full = os.path.join(TOP, path)
    os.makedirs(os.path.dirname(full), exist_ok=True)
    with open(full, 'w') as out:
        out.write(text)


# ---- the side bar's feature buttons: eight states each (off and on, normal, over, click, disable)
SIDEBAR_STATES = {'off-normal': '#9a9a9a', 'off-over': '#ffffff', 'off-click': '#c8c8c8', 'off-disable': '#555555',
                  'on-normal': '#effc35', 'on-over': '#f5fd80', 'on-click': '#c9d42c', 'on-disable': '#6b7018'}
SIDEBAR = {'chat': 'chat', 'error': 'bell', 'virtualcamera': 'virtualcamera', 'beautyeffect': 'sparkle',
           'vbg': 'person-frame', 'drawing': 'pen', 'talvesticker': 'sticker', 'giphy': 'frames', 'bgm': 'note',
           'mobile': 'phone'}
for name, glyph in SIDEBAR.items():
    for state, colour in SIDEBAR_STATES.items():
        write(f'main/frame/images/sidebar/ic-{name}-{state}.svg', svg(glyph, (26, 26), colour))

# ---- the frame's fixed buttons (side bar, preview title, windows): normal, hover, pressed,
# checked, disabled
FIXED_STATES = {'normal': '#9a9a9a', 'over': '#ffffff', 'click': '#c8c8c8', 'on': '#effc35', 'disable': '#555555'}
FIXED = {'studiomode': 'studio', 'resolution': 'resolution', 'help': 'help', 'settings': 'gear',
         'transition': 'arrow-right', 'add': 'plus', 'remove': 'minus', 'close': 'cross'}
for name, glyph in FIXED.items():
    for state, colour in FIXED_STATES.items():
        write(f'main/app/data/themes/images/buttons/btn-{name}-{state}.svg', svg(glyph, (24, 24), colour))

# ---- source types: the add-source list (normal, selected), the source rows (hidden, invalid,
# normal, selected) and the theme's own source icons
SOURCES = {'appAudio': 'app-audio', 'audioinput': 'mic', 'audiooutput': 'speaker', 'audiov': 'capture-card',
           'bgm': 'note', 'browser': 'globe', 'camera': 'camera', 'chat': 'chat', 'color': 'palette',
           'default': 'shapes', 'game': 'gamepad', 'giphy': 'frames', 'group': 'folder', 'image': 'picture',
           'media': 'play-frame', 'monitor': 'monitor', 'ndi': 'waves', 'obscamera': 'webcam', 'plugin': 'puzzle',
           'scene': 'layers', 'slideshow': 'slides', 'talvoMobile': 'phone', 'talvoSticker': 'sticker',
           'text': 'letter-t', 'textmotion': 'moving-t', 'timer': 'clock', 'virtualbackground': 'person-frame',
           'window': 'window'}
ADD_LIST = 'main/app/data/themes/images/sources/add-source-view'
ROWS = 'common/libdpiscale/resources/images/source-rows'
for name, glyph in SOURCES.items():
    for state, colour in {'normal': '#bababa', 'select': '#effc35'}.items():
        write(f'{ADD_LIST}/icon-source-{name}-{state}.svg', svg(glyph, (30, 30), colour, 1.5))
    for state, colour in {'hidden': '#666666', 'invalid': '#ff5b5b', 'normal': '#ffffff', 'select': '#effc35'}.items():
        if os.path.exists(os.path.join(TOP, f'{ROWS}/{name}-{state}.svg')):
            write(f'{ROWS}/{name}-{state}.svg', svg(glyph, (16, 16), colour, 1.8))
# the rows' visibility and lock switches: normal and under the pointer
for name, glyph in {'visible-on': 'eye', 'visible-off': 'eye-off', 'lock-on': 'lock', 'lock-off': 'unlock'}.items():
    for state, colour in {'normal': '#bababa', 'over': '#ffffff'}.items():
        write(f'{ROWS}/btn-{name}-{state}.svg', svg(glyph, (22, 22), colour, 1.6))
THEME_SOURCES = 'main/app/data/themes/images/sources'
for path, glyph in {'icon-source-image.svg': 'picture', 'icon-source-color-normal.svg': 'palette',
                    'icon-source-imageslide-normal.svg': 'slides', 'icon-source-audio.svg': 'mic',
                    'icon-source-audio-normal.svg': 'speaker', 'icon-source-display.svg': 'monitor',
                    'icon-source-window.svg': 'window', 'icon-source-game.svg': 'gamepad',
                    'icon-source-camera.svg': 'camera', 'icon-source-text.svg': 'letter-t',
                    'icon-source-media.svg': 'play-frame', 'icon-source-url.svg': 'globe',
                    'icon-source-group-normal.svg': 'folder', 'icon-source-scene-normal.svg': 'layers',
                    'bgm/icon-source-bgm-normal.svg': 'note', 'giphy/icon-source-giphy.svg': 'frames',
                    'text-template/icon-source-texttemplate-normal.svg': 'moving-t',
                    'icon-source-chat-normal.svg': 'chat', 'icon-source-ndi-normal.svg': 'waves',
                    'icon-source-audiov-normal.svg': 'capture-card', 'icon-source-bgtemplate-normal.svg': 'person-frame',
                    'talvo-mobile/icon-source-mobile-normal.svg': 'phone', 'timer-source/icon-source-clock-normal.svg': 'clock',
                    'app-audio/visible-unselect-valid-appAudio.svg': 'app-audio'}.items():
    write(f'{THEME_SOURCES}/{path}', svg(glyph, (16, 16), '#bababa', 1.8))

# ---- platform marks: a white drawing on the platform's colour, on a 24 x 24 grid
W = 'fill="none" stroke="#ffffff" stroke-width="1.6" stroke-linecap="round" stroke-linejoin="round"'
WF = 'fill="#ffffff" stroke="none"'
PLATFORMS = {
    'twitch': ('#9146ff', f'<path d="M7.5 6h9.5v7l-3 3h-2.5l-2.2 2.2V16H7.5z" {W}/><path d="M11 9v3M14 9v3" {W}/>'),
    'youtube': ('#ff0000', f'<rect x="5.5" y="7.5" width="13" height="9" rx="2.6" {WF}/><path d="M10.6 9.8l3.8 2.2-3.8 2.2z" fill="#ff0000"/>'),
    'facebook': ('#1877f2', f'<path d="M13.2 19v-6h2l.3-2.3h-2.3V9.3c0-.7.2-1.1 1.2-1.1h1.2V6.1a16 16 0 0 0-1.8-.1c-1.8 0-3 1.1-3 3.1v1.6H8.8V13h2v6z" {WF}/>'),
    'afreecatv': ('#0545b1', f'<rect x="6" y="9.5" width="12" height="8" rx="1.6" {W}/><path d="M9.5 6.5l2.5 3 2.5-3" {W}/>'),
    'keltotv': ('#03c75a', f'<rect x="6.5" y="6.5" width="11" height="11" rx="2.6" {W}/><path d="M10.8 9.6l3.4 2.4-3.4 2.4z" {WF}/>'),
    'keltoshoppinglive': ('#00c73c', f'<path d="M7 9.5h10l-.8 8.5H7.8z" {W}/><path d="M9.7 9.5V8.3a2.3 2.3 0 0 1 4.6 0v1.2" {W}/>'),
    'zorbi': ('#ff5a5f', f'<path d="M8 7.5h8l-8 9h8" {W}/>'),
    'cirklo': ('#00b2ff', f'<circle cx="12" cy="12" r="5.5" {W}/><circle cx="12" cy="12" r="2" {WF}/>'),
    'tova': ('#f39c12', f'<path d="M12 6.2l1.8 3.7 4 .6-2.9 2.8.7 4-3.6-1.9-3.6 1.9.7-4-2.9-2.8 4-.6z" {WF}/>'),
    'pondospace': ('#8e44ad', f'<path d="M7 17c0-6 4-10 10-10 0 6-4 10-10 10z" {W}/><path d="M7 17l5-5" {W}/>'),
}
NAMES = {'twitch': 'Twitch', 'youtube': 'YouTube', 'facebook': 'Facebook', 'afreecatv': 'afreecaTV',
         'keltotv': 'KELTO TV', 'keltoshoppinglive': 'Shopping', 'zorbi': 'ZORBI', 'cirklo': 'CIRKLO',
         'tova': 'Tova', 'pondospace': 'pondo'}


def mark(platform, cx, cy, r, opacity=1.0, grey=False):
    colour, drawing = PLATFORMS[platform]
    fill = '#555555' if grey else colour
    scale = r / 12.0
    if grey:
        drawing = drawing.replace(colour, '#555555')
    return (f'<circle cx="{cx}" cy="{cy}" r="{r}" fill="{fill}" fill-opacity="{opacity}"/>'
            f'<g transform="translate({cx - r} {cy - r}) scale({scale:.4f})" opacity="{min(1.0, opacity + 0.3):.2f}">{drawing}</g>')


CHANNELS = 'main/app/data/themes/images/channels'
for platform, (colour, _) in PLATFORMS.items():
    head = lambda w, h: f'<svg xmlns="http://www.w3.org/2000/svg" width="{w}" height="{h}" viewBox="0 0 {w} {h}">'
    # the add-channel window's tile (linked: grey) and the channel's picture
    write(f'{CHANNELS}/btn-add-{platform}.svg', head(115, 40) + mark(platform, 57.5, 20, 17) + '</svg>\n')
    write(f'{CHANNELS}/btn-add-{platform}-on.svg', head(115, 40) + mark(platform, 57.5, 20, 17, grey=True) + '</svg>\n')
    write(f'{CHANNELS}/{platform}-profile.svg', head(100, 100) + mark(platform, 50, 50, 50) + '</svg>\n')
    write(f'{CHANNELS}/stremsetting-{platform}.svg', head(18, 18) + mark(platform, 9, 9, 9) + '</svg>\n')
    # the channel strip's default platforms: the mark and the platform's name
    write(f'{CHANNELS}/DefaultChannels/btn-mych-{platform}.svg',
          head(90, 33) + f'<rect x="0.5" y="0.5" width="89" height="32" rx="16" fill="#2f2f2f" stroke="{colour}"/>'
          + mark(platform, 17, 16.5, 10)
          + f'<text x="32" y="20.5" font-family="DejaVu Sans, sans-serif" font-size="10" font-weight="bold" '
            f'fill="#dddddd">{NAMES[platform]}</text></svg>\n')
# the custom RTMP channel: its picture, its small badge and its default-platform pill
RTMP = ('#3c6df0', f'<circle cx="12" cy="12" r="2" {WF}/><path d="M8.4 8.4a5.1 5.1 0 0 0 0 7.2M15.6 8.4a5.1 5.1 0 0 1 0 7.2" {W}/>'
                   f'<path d="M6 6a8.5 8.5 0 0 0 0 12M18 6a8.5 8.5 0 0 1 0 12" {W}/>')
PLATFORMS['rtmp'] = RTMP
for path, size, r in (('img-rtmp-profile.svg', 100, 50),):
    write(f'{CHANNELS}/{path}', f'<svg xmlns="http://www.w3.org/2000/svg" width="{size}" height="{size}" '
          f'viewBox="0 0 {size} {size}">' + mark('rtmp', r, r, r) + '</svg>\n')
write(f'{CHANNELS}/DefaultChannels/btn-mych-custom-rtmp-normal.svg',
      '<svg xmlns="http://www.w3.org/2000/svg" width="90" height="33" viewBox="0 0 90 33">'
      '<rect x="0.5" y="0.5" width="89" height="32" rx="16" fill="#2f2f2f" stroke="#3c6df0"/>' + mark('rtmp', 17, 16.5, 10)
      + '<text x="32" y="20.5" font-family="DejaVu Sans, sans-serif" font-size="10" font-weight="bold" '
        'fill="#dddddd">RTMP</text></svg>\n')
write(f'{CHANNELS}/img-twich-profile.svg',
      '<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100" viewBox="0 0 100 100">'
      + mark('twitch', 50, 50, 50) + '</svg>\n')

# ---- the chat window's platform tabs
CHAT = 'main/channels/Chat/images/chat'
TAB_STATES = {'off-normal': ('#272729', 0.45), 'off-over': ('#313133', 0.7), 'off-click': ('#2a2a2c', 0.6),
              'off-disable': ('#272729', 0.25), 'on-normal': ('#3c3c3e', 1.0), 'on-over': ('#4a4a4d', 1.0),
              'on-click': ('#2f2f31', 0.85)}
for tab, platform in {'afreecatv': 'afreecatv', 'facebook': 'facebook', 'keltoshopping': 'keltoshoppinglive',
                      'keltotv': 'keltotv', 'twitch': 'twitch', 'youtube': 'youtube', 'zorbi': 'zorbi'}.items():
    for state, (background, opacity) in TAB_STATES.items():
        write(f'{CHAT}/btn-tab-{tab}-{state}.svg',
              '<svg xmlns="http://www.w3.org/2000/svg" width="40" height="30" viewBox="0 0 40 30">'
              f'<rect x="0.5" y="0.5" width="39" height="29" rx="4" fill="{background}"/>'
              + mark(platform, 20, 15, 9, opacity) + '</svg>\n')

# ---- the add-source view's description pictures: a still for every type (SVG; PNG for the two the
# view reads as pixmaps) and the animation of each type that shows one (PNG; Giphy's is a GIF).
# Raster pictures are drawn as SVG and rendered by ffmpeg (librsvg).
import subprocess
import tempfile


def render(svg_text, path, frames=None):
    """Writes path (.png or .gif) from one SVG text, or from several for an animated GIF."""
    full = os.path.join(TOP, path)
    os.makedirs(os.path.dirname(full), exist_ok=True)
    with tempfile.TemporaryDirectory() as work:
        texts = frames or [svg_text]
        for i, text in enumerate(texts):
            with open(os.path.join(work, f'f{i}.svg'), 'w') as out:
                out.write(text)
            subprocess.run(['ffmpeg', '-v', 'error', '-y', '-i', os.path.join(work, f'f{i}.svg'), '-frames:v', '1',
                            os.path.join(work, f'f{i}.png')], check=True)
        if path.endswith('.gif'):
            subprocess.run(['ffmpeg', '-v', 'error', '-y', '-framerate', '4', '-i', os.path.join(work, 'f%d.png'),
                            '-filter_complex', '[0:v]split[a][b];[a]palettegen[p];[b][p]paletteuse', '-loop', '0',
                            full], check=True)
        else:
            os.replace(os.path.join(work, 'f0.png'), full)


def glyph_at(glyph, x, y, size, colour, stroke=1.5):
    parts = [p.replace('{s}', '').replace('{f}', f'fill="{colour}" stroke="none"') for p in GLYPHS[glyph]]
    return (f'<g transform="translate({x} {y}) scale({size / 24.0:.4f})" fill="none" stroke="{colour}" '
            f'stroke-width="{stroke}" stroke-linecap="round" stroke-linejoin="round">{"".join(parts)}</g>')


def card(w, h, inner):
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{w}" height="{h}" viewBox="0 0 {w} {h}">'
            f'<rect width="{w}" height="{h}" rx="6" fill="#272727"/>{inner}</svg>\n')


STILLS = dict(SOURCES)
del STILLS['monitor']
STILLS.update({'monitorFull': 'monitor', 'monitorPart': 'monitor'})
for name, glyph in STILLS.items():
    inner = glyph_at(glyph, 20, 20, 60, '#effc35', 1.2)
    if name == 'monitorPart':
        inner += '<rect x="38" y="30" width="24" height="16" fill="none" stroke="#ffffff" stroke-width="1.5" stroke-dasharray="3 2"/>'
    write(f'{ADD_LIST}/ic-addsource-{name}.svg', card(100, 100, inner))
render(card(100, 100, glyph_at('shapes', 20, 20, 60, '#effc35', 1.2)), f'{ADD_LIST}/ic-addsource-default.png')
render(card(250, 71, glyph_at('note', 14, 11, 48, '#effc35', 1.4)
            + ''.join(f'<rect x="{80 + i * 14}" y="{35 - h / 2}" width="8" height="{h}" rx="3" fill="#bababa"/>'
                      for i, h in enumerate((14, 30, 22, 40, 18, 34, 26, 12, 28, 20, 36)))),
       f'{ADD_LIST}/ic-addsource-bgm.png')


def scene(glyph, overlay=''):
    # a preview screen with the type's picture laid over it
    return card(280, 140, '<rect x="40" y="14" width="200" height="112" rx="4" fill="#111111" stroke="#444444"/>'
                          '<path d="M48 116l40-36 30 24 28-20 86 32z" fill="#2f2f2f"/>'
                + glyph_at(glyph, 118, 38, 44, '#effc35', 1.4) + overlay)


TEXT = 'font-family="NanumSquareRound, DejaVu Sans, sans-serif" font-weight="bold" fill="#ffffff"'
for name in ('chat', 'talvoSticker', 'audiov', 'virtualbackground', 'timer'):
    render(scene(SOURCES[name]), f'{ADD_LIST}/{name}.png')
# the text motion's picture shows a sample text, so it has a Korean form beside the English one
for suffix, sample in (('', 'Text'), ('_ko', '텍스트')):
    render(scene('moving-t', f'<text x="140" y="108" text-anchor="middle" font-size="16" {TEXT}>{sample}</text>'),
           f'{ADD_LIST}/textmotion{suffix}.png')
render(None, f'{ADD_LIST}/giphy.gif',
       frames=[card(145, 140, glyph_at('frames', 36 + dx, 36 - dx // 2, 72, '#effc35', 1.3)) for dx in (0, 4, 8, 4)])

# ---- background music: the cover of each song group of the library
BGM = 'main/app/data/themes/images/sources/bgm'
for group, colour in {'calm': '#3c6df0', 'upbeat': '#ff8a3d'}.items():
    render(f'<svg xmlns="http://www.w3.org/2000/svg" width="120" height="120" viewBox="0 0 120 120">'
           f'<rect width="120" height="120" rx="8" fill="{colour}"/>' + glyph_at('note', 30, 30, 60, '#ffffff', 1.6)
           + '</svg>\n', f'{BGM}/group-{group}.png')
