//! A spell shader written by spell-frames (--out assets/shaders/spell.wgsl) on a sprite, as a
//! Bevy 0.16 Material2d. Written from Bevy 0.16's documentation (Material2d, AsBindGroup,
//! ImageLoaderSettings); Bevy is not run where this is tested, so try it in your game first.
//!
//! The module's functions (all that stands above its entry for a plain WebGPU page) go into a
//! material shader of ours, whose fragment calls spell_pixel with the material's own bindings.
use bevy::{
    asset::weak_handle,
    image::ImageLoaderSettings,
    prelude::*,
    reflect::TypePath,
    render::render_resource::{AsBindGroup, ShaderRef, ShaderType},
    sprite::{AlphaMode2d, Material2d, Material2dPlugin},
};

const SPELL_SHADER: Handle<Shader> = weak_handle!("6f3c2a41-8d5e-4b7a-9c1d-2e0f4a6b8c93");
// The line spell-frames starts the plain page's entry with.
const PLAIN_ENTRY: &str = "// ---- The entry for a plain WebGPU page";

const IMPORTS: &str = "#import bevy_sprite::mesh2d_vertex_output::VertexOutput\n\n";
const FRAGMENT: &str = r#"
struct SpellMaterialInputs {
    tick: i32,
    frame: vec4<i32>,
}

@group(2) @binding(0) var<uniform> spell_material: SpellMaterialInputs;
@group(2) @binding(1) var spell_material_sprite: texture_2d<f32>;

// Bevy's view target is sRGB: the spell's colour, decoded, reaches the screen as it is.
fn spell_decoded(c: vec4<f32>) -> vec4<f32> {
    let low = c.rgb / 12.92;
    let high = pow((c.rgb + 0.055) / 1.055, vec3<f32>(2.4));
    return vec4<f32>(select(high, low, c.rgb <= vec3<f32>(0.04045)), c.a);
}

@fragment
fn fragment(mesh: VertexOutput) -> @location(0) vec4<f32> {
    let size = vec2<f32>(textureDimensions(spell_material_sprite));
    let frame = spell_material.frame;
    // The quad's uv spans the frame (the whole texture when frame is all 0).
    let area = select(vec4<f32>(0.0, 0.0, size), vec4<f32>(frame), frame.z > 0 && frame.w > 0);
    let texel = vec2<i32>(floor(area.xy + mesh.uv * area.zw));
    return spell_decoded(spell_pixel(spell_material_sprite, texel, spell_material.tick, frame));
}
"#;

#[derive(Asset, TypePath, AsBindGroup, Debug, Clone)]
struct SpellMaterial {
    #[uniform(0)]
    inputs: SpellInputs,
    // Read with textureLoad: no sampler.
    #[texture(1)]
    sprite: Handle<Image>,
}

#[derive(ShaderType, Debug, Clone, Default)]
struct SpellInputs {
    tick: i32,
    frame: IVec4, // x, y, w, h in texels of a sheet; all 0 for the whole texture
}

impl Material2d for SpellMaterial {
    fn fragment_shader() -> ShaderRef {
        SPELL_SHADER.into()
    }

    fn alpha_mode(&self) -> AlphaMode2d {
        AlphaMode2d::Blend
    }
}

#[derive(Component)]
struct Spell {
    started: f64,
}

fn main() {
    let module = std::fs::read_to_string("assets/shaders/spell.wgsl").expect("spell-frames --out assets/shaders/spell.wgsl");
    let functions = module.split(PLAIN_ENTRY).next().unwrap_or_default().to_owned();
    let mut app = App::new();
    app.add_plugins((DefaultPlugins.set(ImagePlugin::default_nearest()), Material2dPlugin::<SpellMaterial>::default()));
    app.world_mut()
        .resource_mut::<Assets<Shader>>()
        .insert(&SPELL_SHADER, Shader::from_wgsl(format!("{IMPORTS}{functions}{FRAGMENT}"), "spell.wgsl"));
    app.add_systems(Startup, setup).add_systems(Update, show_tick).run();
}

fn setup(
    mut commands: Commands,
    mut meshes: ResMut<Assets<Mesh>>,
    mut materials: ResMut<Assets<SpellMaterial>>,
    asset_server: Res<AssetServer>,
    time: Res<Time>,
) {
    commands.spawn(Camera2d);
    // The sprite's texels as the file holds them: no sRGB decoding when the shader reads them.
    let sprite: Handle<Image> =
        asset_server.load_with_settings("sprite.png", |settings: &mut ImageLoaderSettings| settings.is_srgb = false);
    commands.spawn((
        Mesh2d(meshes.add(Rectangle::new(48.0, 48.0))), // the sprite's size in pixels, at one texel a pixel
        MeshMaterial2d(materials.add(SpellMaterial { inputs: SpellInputs::default(), sprite })),
        Spell { started: time.elapsed_secs_f64() },
    ));
}

// The tick from whole milliseconds, as the preview counts them.
fn show_tick(time: Res<Time>, spells: Query<(&Spell, &MeshMaterial2d<SpellMaterial>)>, mut materials: ResMut<Assets<SpellMaterial>>) {
    for (spell, material) in &spells {
        if let Some(material) = materials.get_mut(&material.0) {
            let ms = ((time.elapsed_secs_f64() - spell.started) * 1000.0) as i64;
            material.inputs.tick = (ms / 75) as i32;
        }
    }
}
